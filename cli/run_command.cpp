// lexmora-cli run: a whole corpus run without the window.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include "commands.h"
#include "platform/error.h"
#include "platform/process.h"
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
  void ShowError(const std::string& message) override { Say(message); }
  BoxAnswer ShowInformation(const std::string&) override { return BoxAnswer::kClosed; }
  BoxAnswer AskQuestion(const std::string&) override { return BoxAnswer::kYes; }
  BoxAnswer ShowPlain(const std::string&) override { return BoxAnswer::kClosed; }

  void RunStarted(const CorpusRunInputs&) override {}
  void TaskStarted(RunTask task, int files, const std::string&) override {
    progress_.reset();
    label_ = task == RunTask::kTagging ? "tagging" : "recombining";
    total_ = static_cast<std::size_t>(files);
    progress_ = std::make_unique<ProgressBar>(label_, total_);
  }
  void FileTagged(int index, const std::string&) override { Progress(index); }
  void ListRecombined(int index, const std::string&, const std::string&) override { Progress(index); }
  void FileFailed(RunTask, int index, const FileFailure& failure) override {
    progress_.reset();  // the bar is drawn again below the message
    std::string message = failure.file + ": " + failure.reason;
    if (!failure.taggerWords.empty()) message += "; the tagger said:\n  " + Indented(failure.taggerWords);
    Say(message);
    progress_ = std::make_unique<ProgressBar>(label_, total_);
    Progress(index);
  }
  void RunEnded(const CorpusRunOutcome& outcome) override {
    progress_.reset();
    if (outcome.end == CorpusRunOutcome::End::kFailed) Say(outcome.error);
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
  void Progress(int index) {
    if (progress_) progress_->Update(static_cast<std::size_t>(index + 1));
  }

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

int RunCommand(Arguments& args) {
  TableSettings settings;
  CorpusRunInputs inputs;
  inputs.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  std::string tagger;
  std::vector<std::string> folders;
  while (!args.Empty()) {
    const std::string word = args.Take();
    if (word == "--recombine") {
      inputs.mode = RunMode::kRecombining;
    } else if (word == "--no-subdir") {
      inputs.listsInSubfolder = false;
    } else if (word == "--delete-lists") {
      inputs.deleteLists = true;
    } else if (word == "--tagger") {
      tagger = args.TakeValue(word);
    } else if (word == "--jobs") {
      const std::string value = args.TakeValue(word);
      try {
        inputs.jobs = std::stoi(value);
      } catch (const std::exception&) {
        inputs.jobs = 0;
      }
      if (inputs.jobs < 1) throw UsageError("--jobs needs a whole number of 1 or more");
    } else if (word == "--timeout") {
      const std::string value = args.TakeValue(word);
      std::size_t used = 0;
      long seconds = 0;
      try {
        seconds = std::stol(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != value.size() || seconds < 1) throw UsageError("--timeout needs a whole number of seconds, 1 or more");
      inputs.timeLimit = std::chrono::seconds(seconds);
    } else if (ApplyTableFlag(word, args, settings)) {
    } else if (word.starts_with("-")) {
      throw UsageError("unknown option " + word);
    } else {
      folders.push_back(word);
    }
  }
  if (folders.size() != 2) throw UsageError("run needs a SOURCE and a TARGET folder");
  inputs.sourceFolder = FullFolder(folders[0]);
  inputs.targetFolder = FullFolder(folders[1]);
  inputs.taggerPath = TaggerPathFor(tagger);
  inputs.files = ListSourceFiles(inputs.sourceFolder);
  if (inputs.files.empty()) throw UsageError("no *.txt files in " + inputs.sourceFolder);
  inputs.rows = settings.table.Rows();
  inputs.options = settings.options;
  inputs.templatePath = ProgramFolder() / kTemplateName;
  inputs.ownDatedFolders = true;

  std::signal(SIGINT, OnInterrupt);
  CliRunHost host;
  const CorpusRunOutcome outcome = RunCorpus(inputs, host);
  std::signal(SIGINT, SIG_DFL);

  using End = CorpusRunOutcome::End;
  if (outcome.end == End::kCheckFailed) return 2;
  if (outcome.end == End::kFailed) return 1;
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
  if (outcome.end == End::kCancelled) return 130;
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace lexmora::cli
