#include "run_manifest.h"

#include <ctime>
#include <optional>

#include "arguments.h"

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "tagging/file_facts.h"
#include "tagging/installation_check.h"
#include "tagging/list_stats.h"

namespace lexmora::cli {
namespace {

using nlohmann::json;
// A manifest is written again after a file once 200 times its last writing time have
// passed (and at least every few seconds): after every file while it is small, and
// never more than about 0.5 % of the run.
constexpr int kWritingShare = 200;
constexpr std::chrono::seconds kWriteAtLeastEvery{2};

std::string Now() { return UtcTimeText(std::time(nullptr)); }

json FactsJson(const std::filesystem::path& file) {
  const FileFacts facts = FactsOf(file);
  json entry = {{"size", facts.size}, {"modified", facts.modified}, {"hash", facts.hash}};
  PutName(entry, "path", Utf8Path(file));
  return entry;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

// The bytes of a hex text; nothing when it is none.
std::optional<std::string> FromHex(std::string_view hex) {
  const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// Whether the text nests arrays and objects deeper than the limit, read without
// recursion (strings skipped, escapes included).
bool NestsDeeperThan(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::string FormName(const TextForm& form) {
  return std::string(EncodingName(form.encoding)) + (form.mark ? " with mark" : "");
}

std::string NameKey(const std::string& name) { return Utf8WithBadBytesEscaped(name); }

// Whether the entry is the source file's of that name (by its path's last part).
bool IsEntryOf(const json& entry, const std::string& name) {
  return PathFromUtf8(NameIn(entry, "path")).filename() == PathFromUtf8(name);
}

// Text that may not be UTF-8 (a tag or token of an ANSI list) as JSON can hold it.
std::string JsonText(const std::string& bytes) { return IsValidUtf8(bytes) ? bytes : Utf8FromAnsi(bytes); }

}  // namespace

RunManifest::RunManifest(const CorpusRunInputs& in, const std::vector<std::string>& commandLine,
                         std::filesystem::path report, std::string manifestName)
    : report_(std::move(report)), manifestName_(std::move(manifestName)) {
  for (const TagRow& row : in.rows) knownTags_.insert(row.tag);
  json rows = json::array();
  for (const TagRow& row : in.rows) {
    rows.push_back({{"tag", JsonText(row.tag)}, {"target", JsonText(row.target)}, {"checked", row.checked}});
  }
  json_ = {
      {"program", {{"name", "lexmora-cli"}, {"version", LEXMORA_VERSION}}},
      {"started", Now()},
      {"ended", nullptr},
      {"commandLine", json::array()},
      {"tagger", json::object()},
      {"template", FactsJson(in.templatePath)},
      {"parameterFile", FactsJson(PathFromUtf8(ParameterFileOf(in.taggerPath)))},
      {"table", rows},
      {"options",
       {{"tokenForUnknown", in.options.tokenForUnknown},
        {"conserveNumbers", in.options.conserveNumbers},
        {"microForBar", in.options.microForBar},
        {"sentencePerLine", in.options.sentencePerLine},
        {"recombine", in.mode == RunMode::kRecombining}}},
      {"files", json::object()},
  };
  // Only when set, so that the table of the runs before it hashes as it did.
  if (in.options.keepMarkup) json_["options"]["keepMarkup"] = true;
  json_["tableHash"] = ContentHash(json_["table"].dump() + json_["options"].dump());
  for (const std::string& word : commandLine) json_["commandLine"].push_back(Utf8WithBadBytesEscaped(word));
  PutName(json_["tagger"], "path", in.taggerPath);
  for (const std::string& file : in.files) {
    json& entry = Entry(file);
    entry = {{"status", "pending"}};
    PutName(entry, "path", Utf8Path(PathFromUtf8(in.sourceFolder) / PathFromUtf8(file)));
  }
}

json& RunManifest::Entry(const std::string& file) { return SlotFor(json_["files"], file); }

void RunManifest::SetTaggerEncoding(TextEncoding encoding, bool found) {
  json_["tagger"]["encoding"] = EncodingName(encoding);
  json_["tagger"]["encodingFrom"] = found ? "parameter file" : "command line";
}

void RunManifest::SetListFolder(const std::string& folder) {
  PutName(json_, "listFolder", folder);
  besideLists_ = PathFromUtf8(folder) / manifestName_;
  Write();
}

void RunManifest::SetTextFolder(const std::string& folder) {
  PutName(json_, "textFolder", folder);
  Write();
}

void RunManifest::TakeOver(const json& earlier) {
  json entry = earlier;
  entry["status"] = "skipped";  // done by an earlier run, still standing
  Entry(Utf8Path(PathFromUtf8(NameIn(earlier, "path")).filename())) = entry;
}

void RunManifest::FileDone(const TaggingVerdict& verdict, const std::string& list) {
  const auto started = std::chrono::steady_clock::now();
  struct Clock {
    std::chrono::steady_clock::duration& total;
    std::chrono::steady_clock::time_point started;
    ~Clock() { total += std::chrono::steady_clock::now() - started; }
  } clock{ownTime_, started};
  json& entry = Entry(verdict.failure.file);
  entry["size"] = verdict.source.size;
  entry["modified"] = verdict.source.modified;
  entry["hash"] = verdict.source.hash;
  entry["encoding"] = FormName(verdict.sourceForm);
  entry["seconds"] = verdict.seconds;
  if (verdict.unrepresentable > 0) entry["charactersNotHeld"] = verdict.unrepresentable;
  if (verdict.malformed > 0) entry["charactersMalformed"] = verdict.malformed;
  if (!verdict.tagged) return;
  entry["status"] = "tagged";
  PutName(entry, "list", list);
  std::string listHash;
  const ListStats stats = CountTaggedList(PathFromUtf8(list), &listHash);  // one reading for both
  entry["listHash"] = listHash;
  entry["tokens"] = stats.total.tokens;
  entry["unknownLemmas"] = stats.total.unknownLemmas;
  entry["markupLines"] = stats.markupLines;
  json unknownTags = json::object();
  for (const auto& [tag, counts] : stats.byTag) {
    if (!knownTags_.contains(tag)) unknownTags[JsonText(tag)] = counts.tokens;
  }
  entry["tagsNotInTable"] = unknownTags;
  WriteIfDue();
}

void RunManifest::FileFailed(const FileFailure& failure) {
  json& entry = Entry(failure.file);
  entry["status"] = "failed";
  entry["reason"] = Utf8WithBadBytesEscaped(failure.reason);
  if (!failure.taggerWords.empty()) entry["taggerWords"] = failure.taggerWords;
  WriteIfDue();
}

void RunManifest::TextWritten(const std::string& list, const std::string& text) {
  PutName(Entry(Utf8Path(PathFromUtf8(list).filename())), "text", text);
  WriteIfDue();
}

void RunManifest::Ended(const CorpusRunOutcome& outcome) {
  json_["ended"] = Now();
  SetTaggerEncoding(outcome.taggerEncoding, outcome.taggerEncodingFound);
  using End = CorpusRunOutcome::End;
  json_["end"] = outcome.end == End::kDone ? "done" : outcome.end == End::kCancelled ? "cancelled" : "failed";
  PutName(json_, "listFolder", outcome.listFolder);
  PutName(json_, "textFolder", outcome.textFolder);
  if (outcome.listsDeleted) json_["listsDeleted"] = true;
  json_["manifestSeconds"] = std::chrono::duration<double>(ownTime_ + lastWriteTook_).count();
  Write();
}

std::map<std::string, std::uint64_t> RunManifest::TagsNotInTable() const {
  std::map<std::string, std::uint64_t> tags;
  for (const auto& [name, entry] : json_["files"].items()) {
    if (!entry.contains("tagsNotInTable")) continue;
    if (!entry["tagsNotInTable"].is_object()) continue;  // an earlier run's entry, damaged
    for (const auto& [tag, count] : entry["tagsNotInTable"].items()) {
      if (count.is_number_unsigned()) tags[tag] += count.get<std::uint64_t>();
    }
  }
  return tags;
}

std::uint64_t RunManifest::MarkupLines() const {
  std::uint64_t lines = 0;
  for (const auto& [name, entry] : json_["files"].items()) {
    if (const auto found = entry.find("markupLines"); found != entry.end() && found->is_number_unsigned()) {
      lines += found->get<std::uint64_t>();
    }
  }
  return lines;
}

void RunManifest::WriteIfDue() {
  const auto since = std::chrono::steady_clock::now() - lastWrite_;
  if (since >= kWritingShare * lastWriteTook_ || since >= kWriteAtLeastEvery) Write();
}

void RunManifest::Write() {
  const auto started = std::chrono::steady_clock::now();
  // Every text was made UTF-8 above; should one slip through, it is written with U+FFFD
  // rather than losing the whole run's record.
  const std::string text = json_.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  if (!besideLists_.empty()) WriteFileAtomically(besideLists_, text, LinkRule::kReplaced, false);
  if (!report_.empty()) WriteFileAtomically(report_, text, LinkRule::kReplaced, false);
  lastWrite_ = std::chrono::steady_clock::now();
  lastWriteTook_ = lastWrite_ - started;
  ownTime_ += lastWriteTook_;
}

json ReadManifest(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  const auto tooLarge = [&] {
    return UsageError(Utf8Path(file) + ": larger than the " + std::to_string(kManifestSizeLimit >> 20) +
                      " MB a run manifest may have");
  };
  if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kManifestSizeLimit) throw tooLarge();
  const std::string bytes = ReadRegularFileHead(file, kManifestSizeLimit + 1);
  if (bytes.size() > kManifestSizeLimit) throw tooLarge();
  if (NestsDeeperThan(bytes, kManifestDepthLimit)) {
    throw UsageError(Utf8Path(file) + ": nested deeper than " + std::to_string(kManifestDepthLimit) +
                     " levels, which no run manifest is");
  }
  json manifest = json::parse(bytes, nullptr, false);
  if (!manifest.is_object() || !manifest.contains("files") || !manifest["files"].is_object()) return nullptr;
  for (const auto& [name, entry] : manifest["files"].items()) {
    if (!entry.is_object()) return nullptr;
  }
  return manifest;
}

void PutName(json& object, const std::string& key, const std::string& name) {
  const std::string shown = Utf8WithBadBytesEscaped(name);
  object[key] = shown;
  if (shown != name) {
    object[key + "Bytes"] = Hex(name);
  } else {
    object.erase(key + "Bytes");
  }
}

std::string NameIn(const json& object, const std::string& key) {
  if (const auto bytes = FromHex(TextIn(object, key + "Bytes")); bytes && !bytes->empty()) return *bytes;
  return TextIn(object, key);
}

// The key of a file's entry: its name, then with "/2", "/3" ... added.
std::string NumberedKey(const std::string& name, int number) {
  return number == 1 ? NameKey(name) : NameKey(name) + "/" + std::to_string(number);
}

const json* EntryOf(const json& files, const std::string& name) {
  for (int number = 1;; ++number) {
    const auto found = files.find(NumberedKey(name, number));
    if (found == files.end()) return nullptr;
    if (IsEntryOf(*found, name)) return &*found;
  }
}

json& SlotFor(json& files, const std::string& name) {
  for (int number = 1;; ++number) {
    json& entry = files[NumberedKey(name, number)];
    if (!entry.is_object() || entry.empty() || IsEntryOf(entry, name)) return entry;
  }
}

std::string TextIn(const json& object, const std::string& key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json RunFingerprint(const json& manifest) {
  const auto hashOf = [&](const char* part) {
    return manifest.is_object() && manifest.contains(part) ? TextIn(manifest[part], "hash") : std::string();
  };
  return {{"template", hashOf("template")},
          {"parameterFile", hashOf("parameterFile")},
          {"encoding", manifest.is_object() && manifest.contains("tagger") ? TextIn(manifest["tagger"], "encoding") : ""},
          {"table", TextIn(manifest, "tableHash")}};
}

}  // namespace lexmora::cli
