// lexmora-cli run: a whole corpus run without the window.
#include <atomic>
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

// The command line's side of a run: no questions, messages on stderr, a progress bar.
class CliRunHost : public CorpusRunHost {
 public:
  void ShowError(const std::string& message) override {
    std::fprintf(stderr, "lexmora-cli: %s\n", message.c_str());
  }
  BoxAnswer ShowInformation(const std::string&) override { return BoxAnswer::kClosed; }
  BoxAnswer AskQuestion(const std::string&) override { return BoxAnswer::kYes; }
  BoxAnswer ShowPlain(const std::string&) override { return BoxAnswer::kClosed; }
  void ReportFailure(const std::string& message) override { ShowError(message); }
  void ReportMissingOutput(const std::string& file, const std::string&) override {
    progress_.reset();
    std::fprintf(stderr, "lexmora-cli: %s: the tagger wrote no tagged list (is Perl installed?)\n",
                 file.c_str());
  }
  void SetRunButton(const std::string& caption, bool) override {
    inTaskTwo_ = caption.find("Task 2") != std::string::npos;
  }
  void SetPreviewEnabled(bool) override {}
  void SetCancelEnabled(bool) override {}
  void ShowTarget(const std::string&) override {}
  // Task 2 counts its lists from 0; the bar counts files done.
  void SetProgressMaximum(int maximum) override {
    progress_.reset();
    progress_ = std::make_unique<ProgressBar>(inTaskTwo_ ? "recombining" : "tagging",
                                              static_cast<std::size_t>(inTaskTwo_ ? maximum + 1 : maximum));
  }
  void SetProgress(int position) override {
    if (progress_) progress_->Update(static_cast<std::size_t>(inTaskTwo_ ? position + 1 : position));
  }
  void ClearTaggedLists() override {}
  void AddTaggedList(const std::string&) override {}
  void ProcessEvents() override {}
  bool CancelRequested() override { return interrupted; }
  void ClearCancel() override {}
  void OpenFolder(const std::string&) override {}

  void EndProgress() { progress_.reset(); }

 private:
  bool inTaskTwo_ = false;
  std::unique_ptr<ProgressBar> progress_;
};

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

  std::signal(SIGINT, OnInterrupt);
  CliRunHost host;
  const CorpusRunOutcome outcome = RunCorpus(inputs, host);
  host.EndProgress();
  std::signal(SIGINT, SIG_DFL);

  using End = CorpusRunOutcome::End;
  if (outcome.end == End::kCheckFailed) return 2;
  if (outcome.end == End::kFailed) return 1;
  std::printf("%s: %d file%s tagged, %d list%s recombined; lists in %s", 
              outcome.end == End::kCancelled ? "cancelled" : "done", outcome.filesTagged,
              outcome.filesTagged == 1 ? "" : "s", outcome.listsRecombined,
              outcome.listsRecombined == 1 ? "" : "s", outcome.listFolder.c_str());
  if (!outcome.textFolder.empty()) std::printf(", texts in %s", outcome.textFolder.c_str());
  std::printf("\n");
  if (outcome.end == End::kCancelled) return 130;
  return outcome.missingOutputs.empty() ? 0 : 1;
}

}  // namespace lexmora::cli
