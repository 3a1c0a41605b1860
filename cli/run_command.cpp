// lexmora-cli run: a whole corpus run without the window.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "arguments.h"
#include "commands.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/unicode_text.h"
#include "progress_bar.h"
#include "table_flags.h"
#include "tagger_choice.h"
#include "tagging/corpus_run.h"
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
  CliRunHost(bool quiet, bool verbose) : quiet_(quiet), verbose_(verbose) {}
  void ShowError(const std::string& message) override { Say(message); }
  BoxAnswer ShowInformation(const std::string&) override { return BoxAnswer::kClosed; }
  BoxAnswer AskQuestion(const std::string&) override { return BoxAnswer::kYes; }
  BoxAnswer ShowPlain(const std::string&) override { return BoxAnswer::kClosed; }

  void RunStarted(const CorpusRunInputs&) override {}
  void TaskStarted(RunTask task, int files, const std::string&) override {
    progress_.reset();
    label_ = task == RunTask::kTagging ? "tagging" : "recombining";
    total_ = static_cast<std::size_t>(files);
    NewProgressBar();
  }
  void FileTagged(int index, const std::string& list) override {
    Tell("tagged " + list);
    Progress(index);
  }
  void ListRecombined(int index, const std::string&, const std::string& text) override {
    Tell("recombined " + text);
    Progress(index);
  }
  void FileFailed(RunTask, int index, const FileFailure& failure) override {
    progress_.reset();  // the bar is drawn again below the message
    std::string message = failure.file + ": " + failure.reason;
    if (!failure.taggerWords.empty()) message += "; the tagger said:\n  " + Indented(failure.taggerWords);
    Say(message);
    NewProgressBar();
    Progress(index);
  }
  void RunEnded(const CorpusRunOutcome& outcome) override {
    progress_.reset();
    if (outcome.end == CorpusRunOutcome::End::kFailed) Say(outcome.error);
  }
  void CharactersNotHeld(const CharacterLoss& loss) override {
    progress_.reset();
    Say(loss.file + ": " + std::to_string(loss.count) + (loss.count == 1 ? " character" : " characters") + " that " +
        EncodingName(loss.encoding) + " cannot hold became \"?\" in " +
        (loss.task == RunTask::kTagging ? "the tagger's input" : "the recombined text"));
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
  std::unique_ptr<ProgressBar> progress_;
  std::string label_;
  std::size_t total_ = 0;
};

std::string Count(int count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string FullFolder(const std::string& text) {
  fs::path folder = fs::absolute(PathFromUtf8(text)).lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  return Utf8Path(folder);
}

}  // namespace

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
  inputs.ownDatedFolders = true;
  inputs.datedFoldersInTarget = true;
  inputs.keepBatchAfterCancel = false;
  // TARGET is made when missing; SOURCE is only read.
  std::error_code ec;
  fs::create_directories(PathFromUtf8(inputs.targetFolder), ec);
  if (ec) throw Error("Datei \"" + inputs.targetFolder + "\" kann nicht erstellt werden. " + ec.message());
  ParseEncodingChoice(words.sourceEncoding, inputs.sourceEncoding);  // checked by the parser
  ParseEncodingChoice(words.taggerEncoding, inputs.taggerEncoding);
  WarnOfUnknownTargets(settings.table);

  std::signal(SIGINT, OnInterrupt);
  CliRunHost host(words.quiet, words.verbose);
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
  for (const CharacterLoss& loss : outcome.losses) lost += loss.count;
  std::printf("tagger encoding: %s (%s)", EncodingName(outcome.taggerEncoding),
              outcome.taggerEncodingFound ? "decided from its parameter file" : "as given");
  if (lost > 0) std::printf("; %zu characters became \"?\" (named above)", lost);
  std::printf("\n");
  if (outcome.end == End::kCancelled) return 130;
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace lexmora::cli
