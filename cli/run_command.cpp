// lexmora-cli run: a whole corpus run without the window.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <queue>

#include "arguments.h"
#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "progress_bar.h"
#include "run_manifest.h"
#include "source_list.h"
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
    Tell("already tagged " + Shown(list));
    Progress(index);
  }
  void FileTagged(int index, const std::string& list) override {
    Tell("tagged " + Shown(list));
    Progress(index);
  }
  void ListRecombined(int index, const std::string& list, const std::string& text) override {
    manifest_.TextWritten(list, text);
    Tell("recombined " + Shown(text));
    Progress(index);
  }
  void FileFailed(RunTask, int index, const FileFailure& failure) override {
    progress_.reset();  // the bar is drawn again below the message
    std::string message = Shown(failure.file) + ": " + Shown(failure.reason, false);
    if (!failure.taggerWords.empty()) message += "; the tagger said:\n  " + Indented(failure.taggerWords);
    Say(message);
    manifest_.FileFailed(failure);  // after the message: a manifest that cannot be written ends the run
    NewProgressBar();
    Progress(index);
  }
  void RunEnded(const CorpusRunOutcome& outcome) override {
    manifest_.Ended(outcome);
    progress_.reset();
    if (outcome.end == CorpusRunOutcome::End::kFailed) Say(Shown(outcome.error, false));
  }
  void CharactersNotHeld(const CharacterLoss& loss) override {
    progress_.reset();
    const std::string where = loss.task == RunTask::kTagging ? "the tagger's input" : "the recombined text";
    const std::string count = std::to_string(loss.count) + (loss.count == 1 ? " character" : " characters");
    if (loss.malformed) {
      Say(Shown(loss.file) + ": " + count + " that " + (loss.count == 1 ? "is" : "are") + " not well-formed " +
          EncodingName(loss.encoding) + " (a lone surrogate, a cut last unit) became U+FFFD (\"?\" in ANSI) in " + where);
    } else {
      Say(Shown(loss.file) + ": " + count + " that " + EncodingName(loss.encoding) + " cannot hold became \"?\" in " + where);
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
// computes the same split from the same folder. Parts beyond the number of files would
// stay empty, so only that many are weighed.
std::vector<std::string> ShardOf(const std::string& folder, const std::vector<std::string>& files, int k, int n) {
  const std::size_t parts = std::min(static_cast<std::size_t>(n), files.size());
  if (static_cast<std::size_t>(k) > parts) return {};
  struct Sized {
    std::uintmax_t size;
    std::size_t index;  // in the file list
  };
  std::vector<Sized> bySize;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(PathFromUtf8(JoinPath(folder, files[i])), ec);
    bySize.push_back({ec ? 0 : size, i});
  }
  std::ranges::sort(bySize, [&](const Sized& a, const Sized& b) {
    return a.size != b.size ? a.size > b.size : files[a.index] < files[b.index];
  });
  using Load = std::pair<std::uintmax_t, std::size_t>;  // bytes so far, part
  std::priority_queue<Load, std::vector<Load>, std::greater<>> lightest;
  for (std::size_t part = 0; part < parts; ++part) lightest.push({0, part});
  std::vector<std::size_t> mine;
  for (const Sized& file : bySize) {
    const auto [load, part] = lightest.top();
    lightest.pop();
    if (part == static_cast<std::size_t>(k - 1)) mine.push_back(file.index);
    lightest.push({load + file.size + 1, part});  // an empty file still counts
  }
  std::ranges::sort(mine);  // in the file list's order
  std::vector<std::string> names;
  for (const std::size_t index : mine) names.push_back(files[index]);
  return names;
}

// Goes on with the run whose manifest TARGET holds, in its folders: the lists stay
// where that run put them (in TARGET or its dated folder) whatever this command line
// says, and a file whose list stands (same source, template, parameter file, tagger
// encoding and table, and the list as it was written) is not tagged again.
void Resume(CorpusRunInputs& inputs, const std::string& manifestName, RunManifest& manifest) {
  const std::string stamp = inputs.stamp.empty() ? "" : RunStampFrom(inputs.stamp);
  const auto folderName = [](const nlohmann::json& found, const char* key) {
    return Utf8Path(PathFromUtf8(NameIn(found, key)).filename());
  };
  // A stamp names its list folder, so only that one is read; else every run's, the
  // latest started first (a tie, within the second, to the manifest written last).
  const fs::path target = PathFromUtf8(inputs.targetFolder);
  std::vector<fs::path> candidates = {target / manifestName};
  std::error_code ec;
  if (!stamp.empty()) {
    candidates.push_back(target / ("tagged_cl_" + stamp) / manifestName);
  } else {
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().filename().string().starts_with("tagged_cl_")) candidates.push_back(it->path() / manifestName);
    }
  }
  nlohmann::json earlier;
  fs::file_time_type earlierWritten;
  for (const fs::path& candidate : candidates) {
    nlohmann::json found = ReadManifest(candidate);
    if (found.is_null()) continue;
    if (!stamp.empty() && folderName(found, "listFolder") != "tagged_cl_" + stamp &&
        folderName(found, "textFolder") != "tagged_plaintext_" + stamp) {
      continue;
    }
    const fs::file_time_type written = fs::last_write_time(candidate, ec);
    const auto later = std::pair(TextIn(found, "started"), written) > std::pair(TextIn(earlier, "started"), earlierWritten);
    if (earlier.is_null() || later) {
      earlier = std::move(found);
      earlierWritten = written;
    }
  }
  if (earlier.is_null()) return;  // nothing to go on with: a whole run
  // Its lists are where it put them: in TARGET, or in a dated folder of TARGET.
  const fs::path listFolder = PathFromUtf8(NameIn(earlier, "listFolder"));
  inputs.listsInSubfolder = !fs::equivalent(listFolder, target, ec);
  const std::string datedFolder = inputs.listsInSubfolder ? folderName(earlier, "listFolder") : folderName(earlier, "textFolder");
  for (const std::string prefix : {"tagged_cl_", "tagged_plaintext_"}) {
    if (datedFolder.starts_with(prefix)) inputs.stamp = datedFolder.substr(prefix.size());
  }
  const fs::path listsHere = inputs.listsInSubfolder ? target / ("tagged_cl_" + RunStampFrom(inputs.stamp)) : target;
  if (!fs::equivalent(listFolder, listsHere, ec)) return;  // a manifest that says otherwise: a whole run
  if (RunFingerprint(earlier) != RunFingerprint(manifest.Json())) return;  // everything is tagged again
  const nlohmann::json& files = earlier["files"];
  for (const std::string& file : inputs.files) {
    const nlohmann::json* found = EntryOf(files, file);
    if (!found) continue;
    const nlohmann::json& entry = *found;
    const std::string status = TextIn(entry, "status");
    if (status != "tagged" && status != "skipped") continue;  // a failed file is tried again
    const std::string list = NameIn(entry, "list");
    if (PathFromUtf8(list) != listsHere / PathFromUtf8(file) ||
        TextIn(entry, "hash") != FactsOf(PathFromUtf8(JoinPath(inputs.sourceFolder, file))).hash ||
        TextIn(entry, "listHash") != FactsOf(PathFromUtf8(list)).hash) {
      continue;
    }
    inputs.alreadyTagged.insert(file);
    manifest.TakeOver(entry);
  }
}

std::string Count(int count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// The folder as it is reached now, every link on the way resolved, in the one spelling
// the run's writers and its held folders share (the held folders keep a link switched
// later from taking a write elsewhere).
std::string FullFolder(const std::string& text) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(fs::absolute(PathFromUtf8(text)), ec);
  if (ec) folder = fs::absolute(PathFromUtf8(text)).lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  return Utf8Path(folder);
}

}  // namespace

int MergeReportsCommand(const MergeWords& words) {
  nlohmann::json merged;
  for (const std::string& report : words.reports) {
    nlohmann::json part = ReadManifest(PathFromUtf8(report));
    if (part.is_null()) throw UsageError("no run manifest: " + Shown(report));
    if (merged.is_null()) {
      merged = std::move(part);
      continue;
    }
    for (auto& [file, entry] : part["files"].items()) {
      const std::string name = Utf8Path(PathFromUtf8(NameIn(entry, "path")).filename());
      SlotFor(merged["files"], name) = std::move(entry);
    }
    merged["started"] = std::min(TextIn(merged, "started"), TextIn(part, "started"));
    merged["ended"] = std::max(TextIn(merged, "ended"), TextIn(part, "ended"));
    if (const std::string end = TextIn(part, "end"); end != "done") merged["end"] = end.empty() ? "unknown" : end;
  }
  merged["commandLine"] = nullptr;  // each shard had its own
  merged["shards"] = nlohmann::json::array();
  for (const std::string& report : words.reports) merged["shards"].push_back(Utf8WithBadBytesEscaped(report));
  WriteFileAtomically(PathFromUtf8(words.output), merged.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  return 0;
}

int RunCommand(const RunWords& words, const TableSettings& settings) {
  CorpusRunInputs inputs;
  if (words.recombine) inputs.mode = RunMode::kRecombining;
  inputs.listsInSubfolder = !words.noSubfolder;
  if (words.deleteLists) {
    // Shards share their folders: deleting lists is for whoever merges them.
    if (!words.shard.empty()) throw UsageError("--delete-lists: a shard never deletes lists, as shards share their folders");
    if (!words.recombine) throw UsageError("--delete-lists deletes the lists after recombining: it needs --recombine");
    inputs.deleteLists = CorpusRunInputs::ListDeletion::kAfterACompleteRun;
  }
  inputs.jobs = words.jobs;
  inputs.timeLimit = std::chrono::seconds(words.timeoutSeconds);
  inputs.sourceFolder = FullFolder(words.source);
  inputs.targetFolder = FullFolder(words.target);
  inputs.taggerPath = TaggerPathFor(words.tagger);
  inputs.files = words.filesFrom.empty() ? ListSourceFiles(inputs.sourceFolder)
                                         : SourceFilesFrom(words.filesFrom, inputs.sourceFolder);
  // Counted before the run, whose folders may lie in SOURCE.
  const int unreadFolders = words.filesFrom.empty() ? SubfoldersWithTexts(inputs.sourceFolder, inputs.targetFolder) : 0;
  if (inputs.files.empty()) throw UsageError("no *.txt files in " + inputs.sourceFolder);
  inputs.rows = settings.table.Rows();
  inputs.options = settings.options;
  inputs.options.sentencePerLine = words.sentencePerLine;
  inputs.options.keepMarkup = words.keepMarkup;
  inputs.templatePath = DataFileOf(ProgramFolder(), kTemplateName);
  inputs.datedFolders = words.stamp.empty() && !words.resume ? CorpusRunInputs::DatedFolders::kNewForEachRun
                                                             : CorpusRunInputs::DatedFolders::kExactlyTheStamped;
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

  // The report's folder is held for the run, as the run's own folders are.
  const fs::path report = words.report.empty() ? fs::path() : fs::absolute(PathFromUtf8(words.report));
  std::unique_ptr<HeldFolder> reportFolder;
  if (!report.empty()) {
    if (const std::string why = ReasonNotToReplace(report); !why.empty()) {
      throw UsageError("--report " + Shown(words.report) + ": " + why);
    }
    reportFolder = std::make_unique<HeldFolder>(report.parent_path());
    inputs.recordFiles = {Utf8Path(report)};
  }
  inputs.recordNamesBesideLists = {manifestName};
  RunManifest manifest(inputs, words.commandLine, report, manifestName);
  const bool encodingFound = inputs.taggerEncoding == EncodingChoice::kAuto;
  manifest.SetTaggerEncoding(encodingFound ? ParameterFileEncoding(PathFromUtf8(ParameterFileOf(inputs.taggerPath)))
                             : inputs.taggerEncoding == EncodingChoice::kUtf8 ? TextEncoding::Utf8
                                                                              : TextEncoding::Ansi,
                             encodingFound);
  if (words.resume) Resume(inputs, manifestName, manifest);
  if (words.deleteLists && !inputs.listsInSubfolder) {
    throw UsageError("--delete-lists deletes the lists of a dated folder: the lists of this run are in TARGET");
  }

  std::signal(SIGINT, OnInterrupt);
  CliRunHost host(words.quiet, words.verbose, manifest);
  const CorpusRunOutcome outcome = RunCorpus(inputs, host);
  std::signal(SIGINT, SIG_DFL);

  using End = CorpusRunOutcome::End;
  if (outcome.end == End::kCheckFailed || outcome.refused) return 2;
  if (outcome.end == End::kFailed) return 1;
  if (words.quiet) return outcome.end == End::kCancelled ? 130 : outcome.failures.empty() ? 0 : 1;
  std::printf("%s: %s tagged", outcome.end == End::kCancelled ? "cancelled" : "done",
              Count(outcome.filesTagged, "file").c_str());
  if (!outcome.failures.empty()) std::printf(", %zu failed", outcome.failures.size());
  if (inputs.mode == RunMode::kRecombining) {
    std::printf(", %s recombined", Count(outcome.listsRecombined, "list").c_str());
  }
  if (outcome.listsDeleted) {
    std::printf("; lists deleted, manifest in %s", Shown(outcome.listFolder).c_str());
  } else {
    std::printf("; lists in %s", Shown(outcome.listFolder).c_str());
  }
  if (!outcome.textFolder.empty()) std::printf(", texts in %s", Shown(outcome.textFolder).c_str());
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
  if (const std::uint64_t markup = manifest.MarkupLines();
      markup > 0 && inputs.mode == RunMode::kRecombining && LeavesMarkupOut(BuildTargetSets(inputs.rows), inputs.options)) {
    std::printf("%llu markup line%s left out (--keep-markup keeps them)\n", static_cast<unsigned long long>(markup),
                markup == 1 ? "" : "s");
  }
  if (unreadFolders > 0) {
    std::printf("%s of SOURCE with *.txt files not read (only SOURCE's own files are)\n",
                Count(unreadFolders, "folder").c_str());
  }
  if (outcome.end == End::kCancelled) return 130;
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace lexmora::cli
