// lexmora-cli run: a whole corpus run without the window.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>

#include "arguments.h"
#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/stop_requests.h"
#include "platform/terminal.h"
#include "platform/unicode_text.h"
#include "progress_bar.h"
#include "source_list.h"
#include "table_flags.h"
#include "tagger_choice.h"
#include "unknown_tags.h"
#include "tagging/corpus_run.h"
#include "tagging/file_facts.h"
#include "tagging/paths.h"
#include "tagging/recording_run_host.h"
#include "tagging/run_manifest.h"
#include "tagging/text_metadata.h"
#include "tagging/shards.h"
#include "tagging/source_files.h"
#include "tagging/tagger_batch.h"

namespace lexmora::cli {
namespace {

namespace fs = std::filesystem;

// A run whose first files all fail alike stops after this many.
constexpr int kStopAfterSameFailures = 5;

// The command line's side of a run: no questions, a progress bar, each failed file named
// with its reason on stderr, and a summary at the end. The manifest is kept by a
// RecordingRunHost around it.
class CliRunHost : public CorpusRunHost {
 public:
  CliRunHost(bool quiet, bool verbose, bool textWritten, const StopListener& stops)
      : quiet_(quiet), verbose_(verbose), stops_(stops), unknownTags_(quiet, textWritten) {}
  void ShowError(const std::string& message) override { Say(message); }
  // ISO dates, so that a folder's dated folders sort by day.
  std::string ShortDate() override { return IsoDateText(); }
  std::string CheckFailedWords(RunCheck check, const CorpusRunInputs& inputs) override {
    switch (check) {
      case RunCheck::kTaggerNotFound: return NoTaggerWords(inputs.taggerPath);
      case RunCheck::kTargetMissing:
        return "TARGET " + Shown(inputs.targetFolder) + " is not a folder";
      case RunCheck::kSourceWouldBeReplaced:
        return "the lists would replace the source texts: TARGET " + Shown(inputs.targetFolder) +
               " is SOURCE; drop --no-subdir or choose another TARGET";
    }
    return CorpusRunHost::CheckFailedWords(check, inputs);
  }
  BoxAnswer ShowInformation(const std::string&) override { return BoxAnswer::kClosed; }
  BoxAnswer AskQuestion(const std::string&) override { return BoxAnswer::kYes; }
  BoxAnswer ShowPlain(const std::string&) override { return BoxAnswer::kClosed; }

  void RunStarted(const CorpusRunInputs&) override {}
  void TaskStarted(RunTask task, int files, const std::string&) override {
    // Each list is recombined as it is tagged: the tagging's bar tells both.
    if (task == RunTask::kRecombining) return;
    progress_.reset();
    if (!quiet_ && !verbose_) {
      progress_ = std::make_unique<ProgressBar>(task == RunTask::kTagging ? "tagging" : "recombining",
                                                static_cast<std::size_t>(files));
    }
  }
  void FileSkipped(int index, const std::string& list) override {
    Tell("already tagged " + Shown(list));
    Progress(index, true);
  }
  void FileTagged(int index, const std::string& list) override {
    Tell("tagged " + Shown(list));
    Progress(index);
  }
  void ListRecombined(int, const std::string&, const std::string& text) override {
    if (text.empty()) return;  // only files in the corpus formats
    Tell("recombined " + Shown(text));
  }
  void FormatWritten(int, OutputFormat, const std::string&, const std::string& path) override {
    Tell("wrote " + Shown(path));
  }
  void SourceGone(const std::string& file, bool removed) override {
    Say(Shown(file) + ": the source is gone since the earlier run; " +
        (removed ? "its list and the files made from it were removed"
                 : "its list and the files made from it could not all be removed"));
  }
  void TagsLeftOut(const UnknownTags& unknown) override {
    if (const std::string line = unknownTags_.List(Shown(unknown.file), unknown.tags); !line.empty()) Say(line);
  }
  void FileFailed(RunTask, int index, const FileFailure& failure) override {
    if (failure.tagsNotTheTables) unknownTags_.Failed();
    std::string message = Shown(failure.file) + ": " + Shown(failure.ReasonInEnglish(), false);
    if (!failure.taggerWords.empty()) message += "; the tagger said:\n  " + Indented(failure.taggerWords);
    Say(message);  // the bar is drawn again below it
    Progress(index);
  }
  void FileDone(int, const TaggingVerdict& verdict) override {
    if (verdict.tokensChanged == 0) return;
    tokensChanged_ += verdict.tokensChanged;
    ++filesWithTokensChanged_;
  }
  void RunEnded(const CorpusRunOutcome& outcome) override {
    progress_.reset();
    if (outcome.end == CorpusRunOutcome::End::kFailed) Say(Shown(outcome.errorInEnglish, false));
    if (quiet_ && !outcome.losses.empty()) Say(LossSummary(outcome.losses));
    std::fputs(unknownTags_.End().c_str(), stderr);
    // Tokens the tokenizer changed stand nowhere in their sources: told, never placed by guess.
    if (tokensChanged_ > 0) {
      Say(std::to_string(tokensChanged_) + (tokensChanged_ == 1 ? " token" : " tokens") + " in " +
          std::to_string(filesWithTokensChanged_) + (filesWithTokensChanged_ == 1 ? " file" : " files") +
          " could not be found in the source text (the tokenizer changed them): CoNLL-U keeps the tagger's form "
          "with a blank after it; the manifest counts them (\"alignment\")");
    }
  }
  void GroupsGivenUp(const std::string& why) override { Say(Shown(why, false)); }
  void CharactersNotHeld(const CharacterLoss& loss) override {
    if (quiet_) return;  // one line for all of them at the end
    // Malformed bytes found on recombining are the tagger's list's, repaired in the corpus formats.
    const std::string where = loss.task == RunTask::kTagging ? "the tagger's input"
                              : loss.malformed                ? "the corpus formats' files"
                                                              : "the recombined text";
    const std::string count = std::to_string(loss.count) + (loss.count == 1 ? " character" : " characters");
    if (loss.malformed) {
      const char* examples = loss.encoding == TextEncoding::Utf8 ? " (an overlong form, a surrogate, a cut sequence)"
                                                                 : " (a lone surrogate, a cut last unit)";
      Say(Shown(loss.file) + ": " + count + " that " + (loss.count == 1 ? "is" : "are") + " not well-formed " +
          EncodingName(loss.encoding) + examples + " became U+FFFD (\"?\" in ANSI) in " + where);
    } else {
      Say(Shown(loss.file) + ": " + count + " that " + EncodingName(loss.encoding) + " cannot hold became \"?\" in " + where);
    }
  }
  bool CancelRequested() override { return stops_.Requested() != StopRequest::kNone; }
  bool EndNowRequested() override { return stops_.Requested() == StopRequest::kEndNow; }

 private:
  // A message on a line of its own, below the bar, which is drawn again with the next file.
  void Say(const std::string& message) {
    if (progress_) progress_->Clear();
    std::fprintf(stderr, "lexmora-cli: %s\n", message.c_str());
  }
  // What --quiet says of the characters lost, instead of a line a file.
  static std::string LossSummary(const std::vector<CharacterLoss>& losses) {
    std::size_t count = 0;
    std::set<std::string> files;
    bool malformed = false;
    for (const CharacterLoss& loss : losses) {
      count += loss.count;
      files.insert(loss.file);
      malformed = malformed || loss.malformed;
    }
    return std::to_string(count) + (count == 1 ? " character" : " characters") + " in " +
           std::to_string(files.size()) + (files.size() == 1 ? " file" : " files") + " became \"?\"" +
           (malformed ? " or U+FFFD" : "") + " (an encoding could not hold them" +
           (malformed ? ", or they were not well-formed" : "") + "); the manifest names them";
  }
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
  // With --verbose, a line a file on stdout.
  void Tell(const std::string& line) const {
    if (verbose_) std::printf("%s\n", line.c_str());
  }
  void Progress(int index, bool doneBefore = false) {
    if (progress_) progress_->Update(static_cast<std::size_t>(index + 1), doneBefore);
  }

  bool quiet_;
  bool verbose_;
  std::uint64_t tokensChanged_ = 0;
  int filesWithTokensChanged_ = 0;
  const StopListener& stops_;
  std::unique_ptr<ProgressBar> progress_;
  UnknownTagsReport unknownTags_;
};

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
  // The output may be none of the reports, under any name: it would replace a shard's
  // own record, which a later --resume of that shard reads.
  if (const auto output = FileIdOf(PathFromUtf8(words.output))) {
    for (const std::string& report : words.reports) {
      if (FileIdOf(PathFromUtf8(report)) != output) continue;
      throw UsageError("the output " + Shown(words.output) + " is the report " + Shown(report) +
                       ": merging would replace it. Choose another -o file");
    }
  }
  const nlohmann::json merged = JoinShardManifests(words.reports);
  WriteFileAtomically(PathFromUtf8(words.output), merged.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  return 0;
}

TextMetadata ReadMetadataTable(const std::string& table, const std::vector<std::string>& files) {
  TextMetadata metadata;
  try {
    metadata = ReadTextMetadata(PathFromUtf8(table), files);
  } catch (const Error& error) {
    throw UsageError("--metadata: " + std::string(error.English()));
  }
  constexpr std::size_t kNamed = 10;
  for (std::size_t i = 0; i < metadata.problems.size() && i < kNamed; ++i) {
    std::fprintf(stderr, "lexmora-cli: %s\n", Shown(metadata.problems[i], false).c_str());
  }
  if (metadata.problems.size() > kNamed) {
    std::fprintf(stderr, "lexmora-cli: %s: %zu more rows or texts that do not fit\n", Shown(table).c_str(),
                 metadata.problems.size() - kNamed);
  }
  return metadata;
}

// The metadata table's rows for the run's files.
void TakeMetadata(const std::string& table, const std::vector<std::string>& allFiles, CorpusRunInputs& inputs) {
  TextMetadata metadata = ReadMetadataTable(table, allFiles);
  inputs.metadata = TakeRowsOf(metadata, inputs.files);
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
  if (!words.formats.empty()) {
    inputs.formats.clear();
    for (const std::string& word : words.formats) {
      const OutputFormat format = *FormatNamed(word);
      if (std::ranges::find(inputs.formats, format) == inputs.formats.end()) inputs.formats.push_back(format);
    }
    if (!words.recombine) throw UsageError("--format names what recombining writes: it needs --recombine");
  }
  inputs.lemmaSets = words.lemmaSets;
  inputs.filesPerCall = words.filesPerCall;
  inputs.timeLimit = std::chrono::seconds(words.timeoutSeconds);
  inputs.sourceFolder = FullFolder(words.source);
  inputs.targetFolder = FullFolder(words.target);
  inputs.taggerPath = TaggerPathFor(words.tagger);
  inputs.files = !words.filesFrom.empty() ? SourceFilesFrom(words.filesFrom, inputs.sourceFolder, words.recursive)
                 : words.recursive        ? ListSourceFilesBelow(inputs.sourceFolder, inputs.targetFolder)
                                          : ListSourceFiles(inputs.sourceFolder);
  // Counted before the run, whose folders may lie in SOURCE.
  const int unreadFolders =
      words.filesFrom.empty() && !words.recursive ? SubfoldersWithSources(inputs.sourceFolder, inputs.targetFolder) : 0;
  if (inputs.files.empty()) {
    throw UsageError("no *.txt files in " + inputs.sourceFolder +
                     (unreadFolders > 0 ? "; " + Count(unreadFolders, "folder") + " of it " +
                                              (unreadFolders == 1 ? "holds" : "hold") + " some (--recursive reads them)"
                                        : ""));
  }
  const std::vector<std::string> allFiles = inputs.files;  // every shard's
  inputs.rows = settings.table.Rows();
  inputs.options = settings.options;
  inputs.options.sentencePerLine = words.sentencePerLine;
  inputs.options.keepMarkup = words.keepMarkup;
  inputs.keepParagraphs = words.keepParagraphs;
  inputs.allowUnknownTags = words.allowUnknownTags;
  inputs.templatePath = TemplateFileFor(words.batchTemplate);
  inputs.datedFolders = words.stamp.empty() && !words.resume ? CorpusRunInputs::DatedFolders::kNewForEachRun
                                                             : CorpusRunInputs::DatedFolders::kExactlyTheStamped;
  inputs.datedFoldersInTarget = true;
  inputs.keepBatchAfterCancel = false;
  inputs.recombineAsListsCome = true;
  inputs.checkInstallationFirst = true;
  inputs.stopAfterSameFailures = kStopAfterSameFailures;
  inputs.stamp = words.stamp;
  std::string manifestName = kManifestName;
  int k = 0, n = 0;
  if (!words.shard.empty()) {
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
  if (!words.metadata.empty()) TakeMetadata(words.metadata, allFiles, inputs);
  // TARGET is made when missing; SOURCE is only read.
  std::error_code ec;
  fs::create_directories(PathFromUtf8(inputs.targetFolder), ec);
  if (ec) throw CannotCreateError(PathFromUtf8(inputs.targetFolder), ec);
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
  RunManifest manifest(inputs, {"lexmora-cli", LEXMORA_VERSION}, words.commandLine, report, manifestName);
  if (k > 0) {
    manifest.SetShard(k, n, PartsWithFiles(allFiles.size(), n), FileListFingerprint(inputs.sourceFolder, allFiles),
                      inputs.files);
  }
  if (RecordTaggerEncoding(inputs, manifest) && words.resume) PlanResume(inputs, manifestName, manifest);
  if (words.deleteLists && !inputs.listsInSubfolder) {
    throw UsageError("--delete-lists deletes the lists of a dated folder: the lists of this run are in TARGET");
  }

  // Told at once: the files in hand may take long, and a bar on a terminal is cleared first.
  const StopListener stops(std::string(IsTerminal(stderr) ? "\r\033[K" : "") +
                           "lexmora-cli: stopping after the files in hand; Ctrl-C again ends them\n");
  CliRunHost host(words.quiet, words.verbose, std::ranges::find(inputs.formats, OutputFormat::kText) != inputs.formats.end(),
                  stops);
  RecordingRunHost recording(host, manifest, [&stops](const CorpusRunOutcome& outcome) {
    return outcome.endedNow && stops.ExitStatus() != 130 ? "terminated" : "";
  });
  const CorpusRunOutcome outcome = RunCorpus(inputs, recording);

  using End = CorpusRunOutcome::End;
  if (outcome.end == End::kCheckFailed || outcome.refused) return 2;
  if (outcome.end == End::kFailed) return 1;
  const int cancelled = stops.ExitStatus();
  if (outcome.endedNow) {
    // One line, whatever -q says: a batch system's log should tell why the run ended.
    std::fprintf(stderr, "lexmora-cli: ended by %s with %s tagged; --resume goes on from there\n", stops.What(),
                 Count(outcome.filesTagged, "file").c_str());
    return cancelled;
  }
  if (words.quiet) return outcome.end == End::kCancelled ? cancelled : outcome.failures.empty() ? 0 : 1;
  std::printf("%s: %s tagged", outcome.end == End::kCancelled ? "cancelled" : "done",
              Count(outcome.filesTagged, "file").c_str());
  if (!inputs.alreadyTagged.empty()) std::printf(" (%zu tagged before)", inputs.alreadyTagged.size());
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
  for (const auto& [format, folder] : outcome.formatFolders) {
    std::printf(", %s in %s", std::string(FormatWord(format)).c_str(), Shown(folder).c_str());
  }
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
    for (const auto& [tag, count] : unknownTags) {
      std::printf(" %s %llu", Shown(tag, false).c_str(), static_cast<unsigned long long>(count));
    }
    std::printf("\n");
  }
  if (const std::uint64_t markup = manifest.MarkupLines();
      markup > 0 && inputs.mode == RunMode::kRecombining && LeavesMarkupOut(BuildTargetSets(inputs.rows), inputs.options)) {
    std::printf("%llu markup line%s left out (--keep-markup keeps them)\n", static_cast<unsigned long long>(markup),
                markup == 1 ? "" : "s");
  }
  if (unreadFolders > 0) {
    std::printf("%s of SOURCE with *.txt files not read (--recursive reads them)\n",
                Count(unreadFolders, "folder").c_str());
  }
  if (outcome.end == End::kCancelled) return cancelled;
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace lexmora::cli
