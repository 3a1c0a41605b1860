// The window's run controller (RunWindowCorpus) without a window: the source folder's
// texts tagged and recombined as the window's button does, with the Outputs page's jobs
// and "Tag small texts together". Every box is answered as a user who goes on would.
// Usage: window-run-bench SOURCE TARGET TAGGER JOBS TOGETHER(0|1); prints the seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/process.h"
#include "profiles/tag_transfer_table.h"
#include "tagging/source_files.h"
#include "tagging/tagger_batch.h"
#include "tagging/window_run_host.h"

namespace {

using namespace lexmora;

class SilentControls : public BoxesOnlyControls {
 public:
  void ShowError(const std::string& m) override { std::fprintf(stderr, "error: %s\n", m.c_str()); }
  BoxAnswer ShowInformation(const std::string&) override { return BoxAnswer::kClosed; }
  BoxAnswer AskQuestion(const std::string&) override { return BoxAnswer::kYes; }
  BoxAnswer ShowPlain(const std::string&) override { return BoxAnswer::kClosed; }
  void ShowFailure(const std::string& m) override { std::fprintf(stderr, "failure: %s\n", m.c_str()); }
};

class BenchHost : public WindowRunHost {
 public:
  BenchHost() : WindowRunHost(controls_) {}
  bool CancelRequested() override { return false; }

 private:
  SilentControls controls_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: window-run-bench SOURCE TARGET TAGGER JOBS TOGETHER\n");
    return 2;
  }
  CorpusRunInputs inputs;
  inputs.sourceFolder = argv[1];
  inputs.files = ListSourceFiles(inputs.sourceFolder);
  inputs.targetFolder = argv[2];
  inputs.taggerPath = argv[3];
  inputs.mode = RunMode::kRecombining;
  inputs.rows = TagTransferTable().Rows();
  inputs.templatePath = BatchTemplateFile(ProgramFolder(), "");
  RunChoices choices;
  choices.jobs = std::atoi(argv[4]);
  choices.tagSmallTextsTogether = std::string(argv[5]) == "1";
  BenchHost host;
  const auto start = std::chrono::steady_clock::now();
  const CorpusRunOutcome outcome = RunWindowCorpus(inputs, choices, host);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f\n", seconds);
  return outcome.end == CorpusRunOutcome::End::kDone && outcome.failures.empty() ? 0 : 1;
}
