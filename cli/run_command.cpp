// lexmora-cli run: a whole corpus run without the window.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "arguments.h"
#include "commands.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "progress_bar.h"
#include "run_manifest.h"
#include "table_flags.h"
#include "tagger_choice.h"
#include "tagging/corpus_run.h"
#include "tagging/file_facts.h"
#include "tagging/installation_check.h"
#include "tagging/paths.h"
#include "tagging/source_files.h"
#include "tagging/tagger_batch.h"

namespace lexmora::cli {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) {
  interrupted = true;
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends at once
}

// The command line's side of a run: no questions, a progress bar, each failed file named
// with its reason on stderr, and a summary at the end.
class CliRunHost : public CorpusRunHost {
 public:
  CliRunHost(bool quiet, bool verbose, RunManifest& manifest) : quiet_(quiet), verbose_(verbose), manifest_(manifest) {}
  void ShowError(const std::string& message) override { Say(message); }
  BoxAnswer ShowInformation(const std::string&) override { return BoxAnswer::kClosed; }
  BoxAnswer AskQuestion(const std::string&) override { return BoxAnswer::kYes; }
  BoxAnswer ShowPlain(const std::string&) override { return BoxAnswer::kClosed; }

  void RunStarted(const CorpusRunInputs&) override {}
  void TaskStarted(RunTask task, int files, const std::string& folder) override {
    if (task == RunTask::kTagging) {
      listFolder_ = folder;
      manifest_.SetListFolder(folder);
    }
    if (task == RunTask::kRecombining) manifest_.SetTextFolder(folder);
    progress_.reset();
    label_ = task == RunTask::kTagging ? "tagging" : "recombining";
    total_ = static_cast<std::size_t>(files);
    NewProgressBar();
  }
  void FileDone(int, const TaggingVerdict& verdict) override {
    manifest_.FileDone(verdict, JoinPath(listFolder_, verdict.failure.file));
  }
  void FileSkipped(int index, const std::string& list) override {
    Tell("already tagged " + list);
    Progress(index);
  }
  void FileTagged(int index, const std::string& list) override {
    Tell("tagged " + list);
    Progress(index);
  }
  void ListRecombined(int index, const std::string& list, const std::string& text) override {
    manifest_.TextWritten(list, text);
    Tell("recombined " + text);
    Progress(index);
  }
  void FileFailed(RunTask, int index, const FileFailure& failure) override {
    manifest_.FileFailed(failure);
    progress_.reset();  // the bar is drawn again below the message
    std::string message = failure.file + ": " + failure.reason;
    if (!failure.taggerWords.empty()) message += "; the tagger said:\n  " + Indented(failure.taggerWords);
    Say(message);
    NewProgressBar();
    Progress(index);
  }
  void RunEnded(const CorpusRunOutcome& outcome) override {
    manifest_.Ended(outcome);
    progress_.reset();
    if (outcome.end == CorpusRunOutcome::End::kFailed) Say(outcome.error);
  }
  void CharactersNotHeld(const CharacterLoss& loss) override {
    progress_.reset();
    const std::string where = loss.task == RunTask::kTagging ? "the tagger's input" : "the recombined text";
    const std::string count = std::to_string(loss.count) + (loss.count == 1 ? " character" : " characters");
    if (loss.malformed) {
      Say(loss.file + ": " + count + " that " + (loss.count == 1 ? "is" : "are") + " not well-formed " +
          EncodingName(loss.encoding) + " (a lone surrogate, a cut last unit) became U+FFFD (\"?\" in ANSI) in " + where);
    } else {
      Say(loss.file + ": " + count + " that " + EncodingName(loss.encoding) + " cannot hold became \"?\" in " + where);
    }
    NewProgressBar();
  }
  bool CancelRequested() override { return interrupted; }

 private:
  static void Say(const std::string& message) { std::fprintf(stderr, "lexmora-cli: %s\n", message.c_str()); }
  // The tagger's words, at most a few lines, each indented under the file's line.
  static std::string Indented(const std::string& words) {
    constexpr int kLinesShown = 6;
    std::string shown;
    int lines = 0;
    for (const char c : words) {
      if (c == '\r') continue;
      if (c == '\n' && ++lines == kLinesShown) return shown + "\n  ...";
      shown += c;
      if (c == '\n') shown += "  ";
    }
    return shown;
  }
  void NewProgressBar() {
    if (!quiet_ && !verbose_) progress_ = std::make_unique<ProgressBar>(label_, total_);
  }
  // With --verbose, a line a file on stdout.
  void Tell(const std::string& line) const {
    if (verbose_) std::printf("%s\n", line.c_str());
  }
  void Progress(int index) {
    if (progress_) progress_->Update(static_cast<std::size_t>(index + 1));
  }

  bool quiet_;
  bool verbose_;
  RunManifest& manifest_;
  std::string listFolder_;
  std::unique_ptr<ProgressBar> progress_;
  std::string label_;
  std::size_t total_ = 0;
};

// The K-th of N parts of the files, balanced by size: the largest first, each to the
// part with the fewest bytes so far (ties to the lower part), so every shard of a run
// computes the same split from the same folder.
std::vector<std::string> ShardOf(const std::string& folder, const std::vector<std::string>& files, int k, int n) {
  std::vector<std::pair<std::uintmax_t, std::string>> bySize;
  for (const std::string& file : files) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(PathFromUtf8(JoinPath(folder, file)), ec);
    bySize.emplace_back(ec ? 0 : size, file);
  }
  std::ranges::sort(bySize, [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  std::vector<std::uintmax_t> load(static_cast<std::size_t>(n), 0);
  std::vector<std::string> mine;
  for (const auto& [size, file] : bySize) {
    const auto lightest = std::ranges::min_element(load) - load.begin();
    load[static_cast<std::size_t>(lightest)] += size + 1;  // an empty file still counts
    if (lightest == k - 1) mine.push_back(file);
  }
  std::ranges::sort(mine, [&](const std::string& a, const std::string& b) {
    return std::ranges::find(files, a) < std::ranges::find(files, b);
  });
  return mine;
}

// Goes on with the run whose manifest TARGET holds: its dated folders are used again,
// and a file whose list stands (same source, template, parameter file, tagger encoding
// and table, and the list as it was written) is not tagged again.
void Resume(CorpusRunInputs& inputs, const std::string& manifestName, RunManifest& manifest) {
  nlohmann::json earlier;
  std::vector<fs::path> candidates = {PathFromUtf8(inputs.targetFolder) / manifestName};
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(inputs.targetFolder), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename().string().starts_with("tagged_cl_")) candidates.push_back(it->path() / manifestName);
  }
  for (const fs::path& candidate : candidates) {
    nlohmann::json found = ReadManifest(candidate);
    if (found.is_null()) continue;
    if (!inputs.stamp.empty() && found.value("listFolder", "").find("tagged_cl_" + inputs.stamp) == std::string::npos) continue;
    if (earlier.is_null() || found.value("started", "") > earlier.value("started", "")) earlier = std::move(found);
  }
  if (earlier.is_null()) return;  // nothing to go on with: a whole run
  const std::string listFolder = earlier.value("listFolder", "");
  const std::string name = Utf8Path(PathFromUtf8(listFolder).filename());
  if (inputs.listsInSubfolder && name.starts_with("tagged_cl_")) inputs.stamp = name.substr(std::string("tagged_cl_").size());
  if (RunFingerprint(earlier) != RunFingerprint(manifest.Json())) return;  // everything is tagged again
  for (const std::string& file : inputs.files) {
    if (!earlier["files"].contains(file)) continue;
    const nlohmann::json& entry = earlier["files"][file];
    const std::string status = entry.value("status", "");
    if (status != "tagged" && status != "skipped") continue;  // a failed file is tried again
    const std::string list = entry.value("list", "");
    if (list.empty() || entry.value("hash", "") != FactsOf(PathFromUtf8(JoinPath(inputs.sourceFolder, file))).hash ||
        entry.value("listHash", "") != FactsOf(PathFromUtf8(list)).hash) {
      continue;
    }
    inputs.alreadyTagged.insert(file);
    manifest.TakeOver(entry);
  }
}

std::string Count(int count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string FullFolder(const std::string& text) {
  fs::path folder = fs::absolute(PathFromUtf8(text)).lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  return Utf8Path(folder);
}

}  // namespace

int MergeReportsCommand(const MergeWords& words) {
  nlohmann::json merged;
  for (const std::string& report : words.reports) {
    nlohmann::json part = ReadManifest(PathFromUtf8(report));
    if (part.is_null()) throw UsageError("no run manifest: " + report);
    if (merged.is_null()) {
      merged = part;
      continue;
    }
    for (const auto& [file, entry] : part["files"].items()) merged["files"][file] = entry;
    merged["started"] = std::min(merged.value("started", ""), part.value("started", ""));
    merged["ended"] = std::max(merged.value("ended", ""), part.value("ended", ""));
    if (part.value("end", "done") != "done") merged["end"] = part["end"];
  }
  merged["commandLine"] = nullptr;  // each shard had its own
  merged["shards"] = words.reports;
  WriteFileAtomically(PathFromUtf8(words.output), merged.dump(2) + "\n");
  return 0;
}

int RunCommand(const RunWords& words, const TableSettings& settings) {
  CorpusRunInputs inputs;
  if (words.recombine) inputs.mode = RunMode::kRecombining;
  inputs.listsInSubfolder = !words.noSubfolder;
  inputs.deleteLists = words.deleteLists;
  inputs.jobs = words.jobs;
  inputs.timeLimit = std::chrono::seconds(words.timeoutSeconds);
  inputs.sourceFolder = FullFolder(words.source);
  inputs.targetFolder = FullFolder(words.target);
  inputs.taggerPath = TaggerPathFor(words.tagger);
  inputs.files = ListSourceFiles(inputs.sourceFolder);
  if (inputs.files.empty()) throw UsageError("no *.txt files in " + inputs.sourceFolder);
  inputs.rows = settings.table.Rows();
  inputs.options = settings.options;
  inputs.options.sentencePerLine = words.sentencePerLine;
  inputs.templatePath = DataFileOf(ProgramFolder(), kTemplateName);
  inputs.ownDatedFolders = words.stamp.empty() && !words.resume;
  inputs.datedFoldersInTarget = true;
  inputs.keepBatchAfterCancel = false;
  inputs.stamp = words.stamp;
  std::string manifestName = kManifestName;
  if (!words.shard.empty()) {
    int k = 0, n = 0;
    std::sscanf(words.shard.c_str(), "%d/%d", &k, &n);  // checked by the parser
    inputs.files = ShardOf(inputs.sourceFolder, inputs.files, k, n);
    const std::string part = std::to_string(k) + "-of-" + std::to_string(n);
    inputs.claimName += "." + part;
    manifestName = "lexmora-run." + part + ".json";
    if (inputs.files.empty()) {
      std::printf("shard %s has no files\n", words.shard.c_str());
      return 0;
    }
  }
  // TARGET is made when missing; SOURCE is only read.
  std::error_code ec;
  fs::create_directories(PathFromUtf8(inputs.targetFolder), ec);
  if (ec) throw Error("Datei \"" + inputs.targetFolder + "\" kann nicht erstellt werden. " + ec.message());
  ParseEncodingChoice(words.sourceEncoding, inputs.sourceEncoding);  // checked by the parser
  ParseEncodingChoice(words.taggerEncoding, inputs.taggerEncoding);
  WarnOfUnknownTargets(settings.table);

  RunManifest manifest(inputs, words.commandLine, PathFromUtf8(words.report), manifestName);
  const bool encodingFound = inputs.taggerEncoding == EncodingChoice::kAuto;
  manifest.SetTaggerEncoding(encodingFound ? ParameterFileEncoding(PathFromUtf8(ParameterFileOf(inputs.taggerPath)))
                             : inputs.taggerEncoding == EncodingChoice::kUtf8 ? TextEncoding::Utf8
                                                                              : TextEncoding::Ansi,
                             encodingFound);
  if (words.resume) Resume(inputs, manifestName, manifest);

  std::signal(SIGINT, OnInterrupt);
  CliRunHost host(words.quiet, words.verbose, manifest);
  const CorpusRunOutcome outcome = RunCorpus(inputs, host);
  std::signal(SIGINT, SIG_DFL);

  using End = CorpusRunOutcome::End;
  if (outcome.end == End::kCheckFailed) return 2;
  if (outcome.end == End::kFailed) return 1;
  if (words.quiet) return outcome.end == End::kCancelled ? 130 : outcome.failures.empty() ? 0 : 1;
  std::printf("%s: %s tagged", outcome.end == End::kCancelled ? "cancelled" : "done",
              Count(outcome.filesTagged, "file").c_str());
  if (!outcome.failures.empty()) std::printf(", %zu failed", outcome.failures.size());
  if (inputs.mode == RunMode::kRecombining) {
    std::printf(", %s recombined", Count(outcome.listsRecombined, "list").c_str());
  }
  if (outcome.listsDeleted) {
    std::printf("; lists deleted");
  } else {
    std::printf("; lists in %s", outcome.listFolder.c_str());
  }
  if (!outcome.textFolder.empty()) std::printf(", texts in %s", outcome.textFolder.c_str());
  std::printf("\n");
  std::size_t lost = 0;
  bool malformed = false;
  for (const CharacterLoss& loss : outcome.losses) {
    lost += loss.count;
    malformed = malformed || loss.malformed;
  }
  std::printf("tagger encoding: %s (%s)", EncodingName(outcome.taggerEncoding),
              outcome.taggerEncodingFound ? "decided from its parameter file" : "as given");
  if (lost > 0) {
    std::printf("; %s became \"?\"%s (named above)", Count(static_cast<int>(lost), "character").c_str(),
                malformed ? " or U+FFFD" : "");
  }
  std::printf("\n");
  // The tagset guard: tags the tagger wrote that the table does not know.
  const auto unknownTags = manifest.TagsNotInTable();
  if (!unknownTags.empty()) {
    std::printf("tags not in the table (the recombination wrote nothing for them):");
    for (const auto& [tag, count] : unknownTags) std::printf(" %s %llu", tag.c_str(), static_cast<unsigned long long>(count));
    std::printf("\n");
  }
  if (outcome.end == End::kCancelled) return 130;
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace lexmora::cli
