#include "run_manifest.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <optional>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_claim.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "file_facts.h"
#include "installation_check.h"
#include "list_stats.h"
#include "paths.h"
#include "source_alignment.h"
#include "tagger_batch.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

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
  // The name's parts end the path: "a.txt", or "briefe/a.txt" below SOURCE.
  const fs::path path = PathFromUtf8(NameIn(entry, "path"));
  const fs::path parts = PathFromUtf8(name);
  auto at = path.end();
  for (auto part = parts.end(); part != parts.begin();) {
    if (at == path.begin() || *--at != *--part) return false;
  }
  return true;
}

// Text that may not be UTF-8 (a tag or token of an ANSI list) as JSON can hold it.
std::string JsonText(const std::string& bytes) { return IsValidUtf8(bytes) ? bytes : Utf8FromAnsi(bytes); }

}  // namespace

RunManifest::RunManifest(const CorpusRunInputs& in, const RecordingProgram& program,
                         const std::vector<std::string>& commandLine, std::filesystem::path report,
                         std::string manifestName)
    : report_(std::move(report)), manifestName_(std::move(manifestName)) {
  for (const TagRow& row : in.rows) knownTags_.insert(row.tag);
  json rows = json::array();
  for (const TagRow& row : in.rows) {
    rows.push_back({{"tag", JsonText(row.tag)}, {"target", JsonText(row.target)}, {"checked", row.checked}});
  }
  json_ = {
      {"program", {{"name", program.name}, {"version", program.version}}},
      {"started", Now()},
      {"ended", nullptr},
      {"commandLine", json::array()},
      {"jobs", in.jobs},
      {"hashAlgorithm", kHashAlgorithm},
      {"tagger", FactsJson(PathFromUtf8(in.taggerPath))},
      {"template", FactsJson(in.templatePath)},
      {"parameterFile", FactsJson(PathFromUtf8(ParameterFileOf(in.taggerPath)))},
      {"installationFiles", json::array()},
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
  // Only when set too. It changes what the tagger reads as well (TaggingFingerprint).
  if (in.keepParagraphs) json_["options"]["keepParagraphs"] = true;
  // What the texts are made with; whether a run recombines at all is not part of it.
  json recombining = json_["options"];
  recombining.erase("recombine");
  PutName(json_, "sourceFolder", in.sourceFolder);
  json_["tableHash"] = ContentHash(json_["table"].dump() + recombining.dump());
  for (const std::string& word : commandLine) json_["commandLine"].push_back(Utf8WithBadBytesEscaped(word));
  try {
    for (const std::string& file : InstallationFilesNamed(in.taggerPath, in.templatePath)) {
      json_["installationFiles"].push_back(FactsJson(PathFromUtf8(file)));
    }
  } catch (const Error&) {
    // A template that cannot be read stops the run before any file, with its reason.
  }
  if (in.mode == RunMode::kRecombining) {
    json_["formats"] = json::array();
    for (const OutputFormat format : in.formats) json_["formats"].push_back(FormatWord(format));
    if (in.lemmaSets) json_["lemmaSets"] = true;
  }
  // A text's metadata is kept by name, which loses the table's order: kept here, so that
  // the formats written again from the manifest name their columns as the run did.
  if (!in.metadata.empty()) {
    json& columns = json_["metadataColumns"] = json::array();
    for (const auto& [column, value] : in.metadata.begin()->second) columns.push_back(JsonText(column));
  }
  for (const std::string& file : in.files) {
    json& entry = Entry(file);
    entry = {{"status", "pending"}};
    PutName(entry, "path", Utf8Path(PathFromUtf8(in.sourceFolder) / PathFromUtf8(file)));
    if (const auto found = in.metadata.find(file); found != in.metadata.end()) {
      json& metadata = entry["metadata"] = json::object();
      for (const auto& [column, value] : found->second) metadata[JsonText(column)] = JsonText(value);
    }
  }
}

json& RunManifest::Entry(const std::string& file) { return SlotFor(json_["files"], file); }

void RunManifest::SetTaggerEncoding(TextEncoding encoding, bool found) {
  json_["tagger"]["encoding"] = EncodingName(encoding);
  json_["tagger"]["encodingFrom"] = found ? "parameter file" : "command line";
}

void RunManifest::SetShard(int k, int n, std::size_t parts, const std::string& fileList,
                           const std::vector<std::string>& files) {
  json names = json::array();
  for (const std::string& file : files) names.push_back(NameKey(file));
  json_["shard"] = {{"k", k}, {"n", n}, {"parts", parts}, {"fileList", fileList}, {"files", std::move(names)}};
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

void RunManifest::TakeOver(const std::string& file, const json& earlier) {
  json entry = earlier;
  entry["status"] = "skipped";  // done by an earlier run, still standing
  // Its metadata is this run's table's, as the formats are written again with it.
  json& slot = Entry(file);
  entry.erase("metadata");
  if (slot.contains("metadata")) entry["metadata"] = std::move(slot["metadata"]);
  slot = std::move(entry);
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
  // The list read beside its source: how many of its tokens stood where they were found,
  // and how far into the source they reached (a failed list's too: where it stopped).
  entry.erase("alignment");
  if (verdict.aligned) {
    entry["alignment"] = {{"tokens", verdict.tokens},
                          {"aligned", verdict.tokensAligned},
                          {"changed", verdict.tokensChanged},
                          {"sourceWords", verdict.sourceWords},
                          {"alignedThroughWord", verdict.alignedThroughWord},
                          {"wordsLeftOut", verdict.wordsLeftOut}};
  }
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
  entry.erase("text");  // a text of an earlier run is a text of another list
  entry.erase("textHash");
  WriteIfDue();
}

void RunManifest::FileFailed(const FileFailure& failure) {
  json& entry = Entry(failure.file);
  entry["status"] = "failed";
  entry["reason"] = Utf8WithBadBytesEscaped(failure.ReasonInEnglish());
  if (!failure.taggerWords.empty()) entry["taggerWords"] = failure.taggerWords;
  WriteIfDue();
}

void RunManifest::TextWritten(const std::string& list, const std::string& text) {
  json& entry = Entry(NameBelow(besideLists_.parent_path(), PathFromUtf8(list)));
  PutName(entry, "text", text);
  entry["textHash"] = FactsOf(PathFromUtf8(text)).hash;
  WriteIfDue();
}

void RunManifest::FormatWritten(const std::string& list, OutputFormat format, const std::string& path) {
  json& entry = Entry(NameBelow(besideLists_.parent_path(), PathFromUtf8(list)));
  PutName(entry, std::string(FormatWord(format)), path);
  WriteIfDue();
}

void RunManifest::TextCharactersNotHeld(const CharacterLoss& loss) {
  // Bytes of a list that formed no character, repaired in the corpus formats, or
  // characters the recombined text's encoding could not hold.
  Entry(loss.file)[loss.malformed ? "listCharactersMalformed" : "textCharactersNotHeld"] = loss.count;
}

void RunManifest::SourceGone(const std::string& file) {
  json gone = json::object();
  PutName(gone, "name", file);
  json_["sourcesGone"].push_back(gone);
  WriteIfDue();
}

void RunManifest::Ended(const CorpusRunOutcome& outcome, const std::string& end) {
  json_["ended"] = Now();
  SetTaggerEncoding(outcome.taggerEncoding, outcome.taggerEncodingFound);
  using End = CorpusRunOutcome::End;
  json_["end"] = !end.empty()                   ? end
                 : outcome.end == End::kDone      ? "done"
                 : outcome.end == End::kCancelled ? "cancelled"
                                                  : "failed";
  PutName(json_, "listFolder", outcome.listFolder);
  PutName(json_, "textFolder", outcome.textFolder);
  for (const auto& [format, folder] : outcome.formatFolders) PutName(json_, std::string(FormatWord(format)) + "Folder", folder);
  if (outcome.listsDeleted) json_["listsDeleted"] = true;
  // Lists deleted with their folder (the window's way) took the manifest beside them along.
  std::error_code ec;
  if (outcome.listsDeleted && !besideLists_.empty() && !std::filesystem::is_directory(besideLists_.parent_path(), ec)) {
    besideLists_.clear();
  }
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
    return RunRecordRefused(Utf8Path(file) + ": larger than the " + std::to_string(kManifestSizeLimit >> 20) +
                      " MB a run manifest may have");
  };
  if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kManifestSizeLimit) throw tooLarge();
  const std::string bytes = ReadRegularFileHead(file, kManifestSizeLimit + 1);
  if (bytes.size() > kManifestSizeLimit) throw tooLarge();
  if (NestsDeeperThan(bytes, kManifestDepthLimit)) {
    throw RunRecordRefused(Utf8Path(file) + ": nested deeper than " + std::to_string(kManifestDepthLimit) +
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

std::string NameBelow(const fs::path& folder, const fs::path& file) {
  std::string name;
  const fs::path below = file.lexically_normal().lexically_relative(folder.lexically_normal());
  if (below.empty() || *below.begin() == ".." || *below.begin() == ".") return {};
  for (const fs::path& part : below) {
    if (!name.empty()) name += '/';
    name += Utf8Path(part);
  }
  return name;
}

std::string TextIn(const json& object, const std::string& key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

namespace {

std::string HashIn(const json& manifest, const char* part) {
  return manifest.is_object() && manifest.contains(part) ? TextIn(manifest[part], "hash") : std::string();
}

}  // namespace

json TaggingFingerprint(const json& manifest) {
  json installation = json::array();
  if (manifest.is_object() && manifest.contains("installationFiles") && manifest["installationFiles"].is_array()) {
    for (const json& file : manifest["installationFiles"]) installation.push_back({NameIn(file, "path"), TextIn(file, "hash")});
  }
  json fingerprint = {
      {"hashAlgorithm", TextIn(manifest, "hashAlgorithm")},
      {"tagger", HashIn(manifest, "tagger")},
      {"template", HashIn(manifest, "template")},
      {"parameterFile", HashIn(manifest, "parameterFile")},
      {"installationFiles", installation},
      {"encoding", manifest.is_object() && manifest.contains("tagger") ? TextIn(manifest["tagger"], "encoding") : ""}};
  // Lists with paragraph marks and lists without are never of one run: toggled, every
  // file is tagged again. Only when set, so that earlier runs' fingerprints stay.
  if (KeepsParagraphs(manifest)) fingerprint["paragraphMarks"] = true;
  return fingerprint;
}

TextEncoding ListEncodingOf(const json& run) {
  return run.is_object() && run.contains("tagger") && TextIn(run["tagger"], "encoding") == "UTF-8"
             ? TextEncoding::Utf8
             : TextEncoding::Ansi;
}

std::vector<RunList> TaggedListsOf(const json& run) {
  std::vector<RunList> lists;
  if (!run.is_object() || !run.contains("files") || !run["files"].is_object()) return lists;
  const fs::path listFolder = PathFromUtf8(NameIn(run, "listFolder"));
  for (const auto& [key, entry] : run["files"].items()) {
    const std::string status = TextIn(entry, "status");
    if (status != "tagged" && status != "skipped") continue;
    const fs::path list = PathFromUtf8(NameIn(entry, "list"));
    lists.push_back({list, NameBelow(listFolder, list), &entry});
  }
  return lists;
}

std::optional<AlignedSource> SourceOfEntry(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const std::string path = NameIn(entry, "path");
  const std::string encoding = TextIn(entry, "encoding");
  // A text without a mark was read as the run's choice made it; the recorded encoding
  // tells which (UTF-16 without a mark is told by its zero bytes whatever the choice).
  const EncodingChoice choice = encoding == EncodingName(TextEncoding::Utf8)   ? EncodingChoice::kUtf8
                                : encoding == EncodingName(TextEncoding::Ansi) ? EncodingChoice::kAnsi
                                                                               : EncodingChoice::kAuto;
  if (path.empty()) return std::nullopt;
  try {
    AlignedSource source{PathFromUtf8(path), ScanSource(PathFromUtf8(path), choice)};
    if (source.scan.facts.hash != TextIn(entry, "hash")) return std::nullopt;
    return source;
  } catch (const Error&) {
    return std::nullopt;
  }
}

bool KeepsParagraphs(const json& manifest) {
  if (!manifest.is_object() || !manifest.contains("options") || !manifest["options"].is_object()) return false;
  const json& options = manifest["options"];
  return options.contains("keepParagraphs") && options["keepParagraphs"].is_boolean() &&
         options["keepParagraphs"].get<bool>();
}

std::string RecombiningFingerprint(const json& manifest) { return TextIn(manifest, "tableHash"); }

namespace {

std::string FolderNameIn(const json& manifest, const char* key) {
  return Utf8Path(PathFromUtf8(NameIn(manifest, key)).filename());
}

// The folder the run's dated folders are made in: TARGET for the command line, SOURCE for
// the window.
fs::path DatedParentOf(const CorpusRunInputs& inputs) {
  return PathFromUtf8(inputs.datedFoldersInTarget ? inputs.targetFolder : inputs.sourceFolder);
}

// The manifest of the latest run into the inputs' folders: a stamp names its list folder,
// so only that one is read; else every run's, the latest started first (a tie, within the
// second, to the manifest written last). Null when there is none.
json LatestManifest(const CorpusRunInputs& inputs, const std::string& manifestName, const std::string& stamp) {
  const fs::path parent = DatedParentOf(inputs);
  std::vector<fs::path> candidates = {PathFromUtf8(inputs.targetFolder) / manifestName};
  std::error_code ec;
  if (!stamp.empty()) {
    candidates.push_back(parent / ("tagged_cl_" + stamp) / manifestName);
  } else {
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename().string().starts_with("tagged_cl_")) candidates.push_back(it->path() / manifestName);
    }
  }
  json earlier;
  fs::file_time_type earlierWritten;
  for (const fs::path& candidate : candidates) {
    json found = ReadManifest(candidate);
    if (found.is_null()) continue;
    if (!stamp.empty() && FolderNameIn(found, "listFolder") != "tagged_cl_" + stamp &&
        FolderNameIn(found, "textFolder") != "tagged_plaintext_" + stamp) {
      continue;
    }
    const fs::file_time_type written = fs::last_write_time(candidate, ec);
    const auto later = std::pair(TextIn(found, "started"), written) > std::pair(TextIn(earlier, "started"), earlierWritten);
    if (earlier.is_null() || later) {
      earlier = std::move(found);
      earlierWritten = written;
    }
  }
  return earlier;
}

}  // namespace

std::optional<UnfinishedRun> FindUnfinishedRun(const CorpusRunInputs& inputs, const std::string& manifestName) {
  const json earlier = LatestManifest(inputs, manifestName, "");
  if (earlier.is_null()) return std::nullopt;
  // A run that ended done or failed has nothing left to do.
  const std::string end = TextIn(earlier, "end");
  if (end == "done" || end == "failed") return std::nullopt;
  const std::string listFolder = NameIn(earlier, "listFolder");
  if (listFolder.empty() || (earlier.contains("listsDeleted") && earlier["listsDeleted"] == true)) return std::nullopt;
  std::error_code ec;
  if (!fs::equivalent(PathFromUtf8(NameIn(earlier, "sourceFolder")), PathFromUtf8(inputs.sourceFolder), ec)) {
    return std::nullopt;
  }
  // A run still going on holds its folder's claim, and is not ours to go on with.
  try {
    if (!ClaimedFile::TryClaim(PathFromUtf8(listFolder) / inputs.claimName)) return std::nullopt;
  } catch (const Error&) {
    return std::nullopt;
  }
  UnfinishedRun run{listFolder, 0, static_cast<int>(inputs.files.size()), end.empty() ? "stopped" : end};
  if (earlier.contains("files") && earlier["files"].is_object()) {
    for (const auto& [key, entry] : earlier["files"].items()) {
      const std::string status = TextIn(entry, "status");
      if (status == "tagged" || status == "skipped") ++run.tagged;
    }
  }
  return run;
}

bool RecordTaggerEncoding(const CorpusRunInputs& inputs, RunManifest& manifest) {
  // An installation that is not whole stops the run at its first check: nothing of it is
  // read before.
  if (!MissingInstallationFile(inputs.taggerPath, inputs.templatePath).empty()) return false;
  const bool found = inputs.taggerEncoding == EncodingChoice::kAuto;
  manifest.SetTaggerEncoding(found ? ParameterFileEncoding(PathFromUtf8(ParameterFileOf(inputs.taggerPath)))
                             : inputs.taggerEncoding == EncodingChoice::kUtf8 ? TextEncoding::Utf8
                                                                              : TextEncoding::Ansi,
                             found);
  return true;
}

void PlanResume(CorpusRunInputs& inputs, const std::string& manifestName, RunManifest& manifest) {
  const std::string stamp = inputs.stamp.empty() ? "" : RunStampFrom(inputs.stamp);
  const fs::path target = PathFromUtf8(inputs.targetFolder);
  std::error_code ec;
  json earlier = LatestManifest(inputs, manifestName, stamp);
  if (earlier.is_null()) return;  // nothing to go on with: a whole run
  // Its lists are where it put them: in TARGET, or in a dated folder.
  const fs::path listFolder = PathFromUtf8(NameIn(earlier, "listFolder"));
  inputs.listsInSubfolder = !fs::equivalent(listFolder, target, ec);
  const std::string datedFolder =
      inputs.listsInSubfolder ? FolderNameIn(earlier, "listFolder") : FolderNameIn(earlier, "textFolder");
  for (const std::string prefix : {"tagged_cl_", "tagged_plaintext_"}) {
    if (datedFolder.starts_with(prefix)) inputs.stamp = datedFolder.substr(prefix.size());
  }
  const fs::path listsHere =
      inputs.listsInSubfolder ? DatedParentOf(inputs) / ("tagged_cl_" + RunStampFrom(inputs.stamp)) : target;
  if (!fs::equivalent(listFolder, listsHere, ec)) return;  // a manifest that says otherwise: a whole run
  // The sources of the earlier run that are gone: their lists and texts go too. A source
  // that is there but not read this time (not named by --files-from, or in a subfolder
  // without --recursive) keeps them. What goes is named by the source's own name below
  // SOURCE, never by the paths an entry claims: a forged entry can then remove no other
  // file's outputs, only the outputs of a source that is indeed gone.
  const std::set<std::string> reading(inputs.files.begin(), inputs.files.end());
  std::set<std::string> gone;
  const fs::path earlierSource = PathFromUtf8(NameIn(earlier, "sourceFolder"));
  const bool sameSource = fs::equivalent(earlierSource, PathFromUtf8(inputs.sourceFolder), ec);
  for (const auto& [key, entry] : earlier["files"].items()) {
    if (!sameSource) break;
    const std::string file = NameBelow(earlierSource, PathFromUtf8(NameIn(entry, "path")));
    if (file.empty() || reading.contains(file)) continue;
    // Anything of that name (a file, a link, a folder) is no source gone.
    if (fs::exists(fs::symlink_status(PathFromUtf8(JoinPath(inputs.sourceFolder, file)), ec))) continue;
    if (gone.insert(file).second) inputs.sourcesGone.push_back(file);
  }
  // A changed installation tags differently: every file is tagged again.
  if (TaggingFingerprint(earlier) != TaggingFingerprint(manifest.Json())) return;
  // Texts that stand are not written again; files in the corpus formats always are.
  const bool sameTexts = inputs.mode == RunMode::kRecombining && inputs.formats == std::vector{OutputFormat::kText} &&
                         TextIn(earlier, "tableHash") == TextIn(manifest.Json(), "tableHash");
  const json& files = earlier["files"];
  for (const std::string& file : inputs.files) {
    const json* found = EntryOf(files, file);
    if (!found) continue;
    const json& entry = *found;
    const std::string status = TextIn(entry, "status");
    if (status != "tagged" && status != "skipped") continue;  // a failed file is tried again
    const std::string list = NameIn(entry, "list");
    if (PathFromUtf8(list) != listsHere / PathFromUtf8(file) ||
        TextIn(entry, "hash") != FactsOf(PathFromUtf8(JoinPath(inputs.sourceFolder, file))).hash ||
        TextIn(entry, "listHash") != FactsOf(PathFromUtf8(list)).hash) {
      continue;
    }
    inputs.alreadyTagged.insert(file);
    const std::string text = NameIn(entry, "text");
    if (sameTexts && !text.empty() && TextIn(entry, "textHash") == FactsOf(PathFromUtf8(text)).hash) {
      inputs.textsStanding.insert(file);
    }
    manifest.TakeOver(file, entry);
  }
}

json JoinShardManifests(const std::vector<std::string>& reports) {
  struct Shard {
    std::string report;
    json manifest;
    int k = 0, n = 0, parts = 0;
  };
  std::vector<Shard> shards;
  for (const std::string& report : reports) {
    json part = ReadManifest(PathFromUtf8(report));
    if (part.is_null()) throw RunRecordRefused("no run manifest: " + report);
    const json& shard = part.contains("shard") ? part["shard"] : json();
    const auto number = [&](const char* key) {
      return shard.is_object() && shard.contains(key) && shard[key].is_number_integer() ? shard[key].get<int>() : 0;
    };
    // A run made without --shard is the one part of a split into one.
    const bool whole = !shard.is_object();
    shards.push_back({report, std::move(part), whole ? 1 : number("k"), whole ? 1 : number("n"), whole ? 1 : number("parts")});
    if (shards.back().k < 1 || shards.back().n < 1) throw RunRecordRefused(report + ": its shard is not told right");
  }
  // Every shard of one split of one corpus, each once, made alike.
  const Shard& first = shards.front();
  const auto refuse = [](const Shard& shard, const std::string& why) {
    return RunRecordRefused("not joined: " + shard.report + " " + why);
  };
  std::set<int> seen;
  for (const Shard& shard : shards) {
    const auto fileList = [](const Shard& of) {
      return of.manifest.contains("shard") ? TextIn(of.manifest["shard"], "fileList") : std::string();
    };
    if (shard.n != first.n || fileList(shard) != fileList(first)) {
      throw refuse(shard, "split another file list (" + std::to_string(shard.k) + "/" + std::to_string(shard.n) +
                              " of a corpus other than " + first.report + "'s)");
    }
    if (!seen.insert(shard.k).second) {
      throw refuse(shard, "is shard " + std::to_string(shard.k) + "/" + std::to_string(shard.n) + " again");
    }
    if (TaggingFingerprint(shard.manifest) != TaggingFingerprint(first.manifest)) {
      throw refuse(shard, "was tagged with another installation or tagger encoding than " + first.report);
    }
    if (TextIn(shard.manifest, "tableHash") != TextIn(first.manifest, "tableHash") ||
        shard.manifest["options"] != first.manifest["options"]) {
      throw refuse(shard, "was made with another table or options than " + first.report);
    }
  }
  // Each shard holds only the files of its part of the split, and no part shares a file
  // with another: else one shard's entry would stand for another's file (the later one
  // winning), and the joined run could say "done" of a file that failed.
  std::map<std::string, const Shard*> partOf;  // a file's name (as keyed), by the shard it is given to
  for (const Shard& shard : shards) {
    const json& told = shard.manifest.contains("shard") ? shard.manifest["shard"] : json();
    const bool recorded = told.is_object() && told.contains("files") && told["files"].is_array();
    if (shard.n > 1 && !recorded) throw refuse(shard, "does not name the files of its part of the split");
    if (!recorded) continue;
    for (const json& name : told["files"]) {
      if (!name.is_string()) throw refuse(shard, "names the files of its part wrongly");
      if (const auto [at, fresh] = partOf.emplace(name.get<std::string>(), &shard); !fresh) {
        throw refuse(shard, "is given " + name.get<std::string>() + ", which the split gives " + at->second->report);
      }
    }
  }
  std::map<std::string, const Shard*> holder;  // a file's name (as keyed), by the shard whose entry it is
  for (const Shard& shard : shards) {
    if (!shard.manifest.contains("files") || !shard.manifest["files"].is_object()) continue;
    const fs::path source = PathFromUtf8(NameIn(shard.manifest, "sourceFolder"));
    for (const auto& [key, entry] : shard.manifest["files"].items()) {
      const std::string below = NameBelow(source, PathFromUtf8(NameIn(entry, "path")));
      const std::string name = below.empty() ? key : NameKey(below);
      if (!partOf.empty()) {
        const auto given = partOf.find(name);
        if (given == partOf.end() || given->second != &shard) {
          throw refuse(shard, "holds " + name + ", which its part of the split does not give it" +
                                  (given == partOf.end() ? std::string() : " (it is " + given->second->report + "'s)"));
        }
      }
      if (const auto [at, fresh] = holder.emplace(name, &shard); !fresh && at->second != &shard) {
        throw refuse(shard, "holds " + name + ", which " + at->second->report + " holds too");
      }
    }
  }
  std::string missing;
  for (int k = 1; k <= std::max(first.parts, 1); ++k) {
    if (!seen.contains(k)) missing += (missing.empty() ? "" : ", ") + std::to_string(k) + "/" + std::to_string(first.n);
  }
  if (!missing.empty()) {
    const bool one = missing.find(',') == std::string::npos;
    throw RunRecordRefused(std::string("not joined: the manifest") + (one ? " of shard " : "s of shards ") + missing +
                     (one ? " is missing" : " are missing"));
  }

  json merged;
  for (Shard& shard : shards) {
    json& part = shard.manifest;
    if (merged.is_null()) {
      merged = part;
      continue;
    }
    for (auto& [file, entry] : part["files"].items()) {
      const std::string name = NameBelow(PathFromUtf8(NameIn(part, "sourceFolder")), PathFromUtf8(NameIn(entry, "path")));
      SlotFor(merged["files"], name.empty() ? file : name) = std::move(entry);
    }
    merged["started"] = std::min(TextIn(merged, "started"), TextIn(part, "started"));
    merged["ended"] = std::max(TextIn(merged, "ended"), TextIn(part, "ended"));
    if (const std::string end = TextIn(part, "end"); end != "done") merged["end"] = end.empty() ? "unknown" : end;
  }
  merged["commandLine"] = nullptr;  // each shard had its own
  merged.erase("jobs");              // and its own taggers at once, told below
  merged.erase("shard");
  merged["shards"] = json::array();
  for (const Shard& shard : shards) {
    json& told = merged["shards"].emplace_back(json{{"report", Utf8WithBadBytesEscaped(shard.report)},
                                                    {"shard", std::to_string(shard.k) + "/" + std::to_string(shard.n)},
                                                    {"end", TextIn(shard.manifest, "end")}});
    if (shard.manifest.contains("jobs")) told["jobs"] = shard.manifest["jobs"];
  }
  // Whichever part of the run tagged a file, the joined run tagged it: a file an earlier
  // part of a resumed shard tagged is no file skipped.
  for (auto& [file, entry] : merged["files"].items()) {
    if (entry.is_object() && TextIn(entry, "status") == "skipped") entry["status"] = "tagged";
  }
  merged["joined"] = std::to_string(shards.size()) + " of " + std::to_string(shards.size()) + " shards with files (" +
                     std::to_string(first.n) + " asked for)";
  return merged;
}

}  // namespace lexmora
