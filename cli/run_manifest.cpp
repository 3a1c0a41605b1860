#include "run_manifest.h"

#include <ctime>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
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
  return {{"path", Utf8Path(file)}, {"size", facts.size}, {"modified", facts.modified}, {"hash", facts.hash}};
}

std::string FormName(const TextForm& form) {
  return std::string(EncodingName(form.encoding)) + (form.mark ? " with mark" : "");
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
      {"commandLine", commandLine},
      {"tagger", {{"path", in.taggerPath}}},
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
  json_["tableHash"] = ContentHash(json_["table"].dump() + json_["options"].dump());
  for (const std::string& file : in.files) {
    Entry(file) = {{"path", Utf8Path(PathFromUtf8(in.sourceFolder) / PathFromUtf8(file))}, {"status", "pending"}};
  }
}

json& RunManifest::Entry(const std::string& file) { return json_["files"][file]; }

void RunManifest::SetTaggerEncoding(TextEncoding encoding, bool found) {
  json_["tagger"]["encoding"] = EncodingName(encoding);
  json_["tagger"]["encodingFrom"] = found ? "parameter file" : "command line";
}

void RunManifest::SetListFolder(const std::string& folder) {
  json_["listFolder"] = folder;
  besideLists_ = PathFromUtf8(folder) / manifestName_;
  Write();
}

void RunManifest::SetTextFolder(const std::string& folder) {
  json_["textFolder"] = folder;
  Write();
}

void RunManifest::TakeOver(const json& earlier) {
  json entry = earlier;
  entry["status"] = "skipped";  // done by an earlier run, still standing
  Entry(std::filesystem::path(earlier.at("path").get<std::string>()).filename().string()) = entry;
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
  entry["list"] = list;
  std::string listHash;
  const ListStats stats = CountTaggedList(PathFromUtf8(list), &listHash);  // one reading for both
  entry["listHash"] = listHash;
  entry["tokens"] = stats.total.tokens;
  entry["unknownLemmas"] = stats.total.unknownLemmas;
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
  entry["reason"] = failure.reason;
  if (!failure.taggerWords.empty()) entry["taggerWords"] = failure.taggerWords;
  WriteIfDue();
}

void RunManifest::TextWritten(const std::string& list, const std::string& text) {
  Entry(PathFromUtf8(list).filename().string())["text"] = text;
  WriteIfDue();
}

void RunManifest::Ended(const CorpusRunOutcome& outcome) {
  json_["ended"] = Now();
  SetTaggerEncoding(outcome.taggerEncoding, outcome.taggerEncodingFound);
  using End = CorpusRunOutcome::End;
  json_["end"] = outcome.end == End::kDone ? "done" : outcome.end == End::kCancelled ? "cancelled" : "failed";
  json_["listFolder"] = outcome.listFolder;
  json_["textFolder"] = outcome.textFolder;
  json_["manifestSeconds"] = std::chrono::duration<double>(ownTime_ + lastWriteTook_).count();
  Write();
}

std::map<std::string, std::uint64_t> RunManifest::TagsNotInTable() const {
  std::map<std::string, std::uint64_t> tags;
  for (const auto& [name, entry] : json_["files"].items()) {
    if (!entry.contains("tagsNotInTable")) continue;
    for (const auto& [tag, count] : entry["tagsNotInTable"].items()) tags[tag] += count.get<std::uint64_t>();
  }
  return tags;
}

void RunManifest::WriteIfDue() {
  const auto since = std::chrono::steady_clock::now() - lastWrite_;
  if (since >= kWritingShare * lastWriteTook_ || since >= kWriteAtLeastEvery) Write();
}

void RunManifest::Write() {
  const auto started = std::chrono::steady_clock::now();
  const std::string text = json_.dump(2) + "\n";
  if (!besideLists_.empty()) WriteFileAtomically(besideLists_, text, false);
  if (!report_.empty()) WriteFileAtomically(report_, text, false);
  lastWrite_ = std::chrono::steady_clock::now();
  lastWriteTook_ = lastWrite_ - started;
  ownTime_ += lastWriteTook_;
}

json ReadManifest(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return nullptr;
  const json manifest = json::parse(ReadFileBytes(file), nullptr, false);
  return manifest.is_object() && manifest.contains("files") ? manifest : json(nullptr);
}

json RunFingerprint(const json& manifest) {
  return {{"template", manifest.value("/template/hash"_json_pointer, "")},
          {"parameterFile", manifest.value("/parameterFile/hash"_json_pointer, "")},
          {"encoding", manifest.value("/tagger/encoding"_json_pointer, "")},
          {"table", manifest.value("tableHash", "")}};
}

}  // namespace lexmora::cli
