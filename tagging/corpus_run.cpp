#include "corpus_run.h"

#include <deque>
#include <future>
#include <optional>

#include "paths.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "tagger_batch.h"
#include "transfer/stream_transfer.h"

namespace lexmora {

std::string CorpusRunHost::ShortDate() { return ShortDateText(); }

namespace {

namespace fs = std::filesystem;

constexpr const char* kTaggerNotFound = "TreeTagger path not found!";
constexpr const char* kTargetMissing = "Check target directory! It does not exist!";
constexpr const char* kProceedQuestion =
    "Tagging and recombining could take several minutes. Do you really want to proceed?";
constexpr const char* kSourceWouldBeReplaced =
    "The tagged lists would replace the source texts: the target folder is the source "
    "folder. Choose another target folder, or check \"Save tagged files in subdirectory "
    "(recommended)\".";
constexpr const char* kTaskOneCancelled = "Transfer canceled. Recombined corpus in: ";
constexpr const char* kTaskTwoCancelled = "Transfer canceled. Rest of recombined corpus in: ";
constexpr const char* kDone = "Transfer successfull. Rest of recombined corpus in: ";

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec);
}

void CreateFolder(const std::string& folder) {
  std::error_code ignored;  // a failure shows when the first file is written there
  fs::create_directory(PathFromUtf8(folder), ignored);
}

class CorpusRun {
 public:
  CorpusRun(const CorpusRunInputs& inputs, CorpusRunHost& host) : in_(inputs), host_(host) {}

  CorpusRunOutcome Run() {
    if (!PassChecks()) return outcome_;
    try {
      Start();
      if (!TaskOne()) return End(CorpusRunOutcome::End::kCancelled, kTaskOneCancelled);
      if (batch_) DeleteTaggerBatch(*batch_);
      if (in_.mode == RunMode::kTaggingOnly) return End(CorpusRunOutcome::End::kDone, kDone);
      if (!TaskTwo()) return End(CorpusRunOutcome::End::kCancelled, kTaskTwoCancelled);
      return End(CorpusRunOutcome::End::kDone, kDone);
    } catch (const std::exception& error) {
      // Files written so far stay; the window is made ready for the next run.
      RestoreIdle();
      if (batch_) DeleteTaggerBatch(*batch_);
      host_.ReportFailure(error.what());
      outcome_.end = CorpusRunOutcome::End::kFailed;
      return outcome_;
    }
  }

 private:
  bool Recombining() const { return in_.mode == RunMode::kRecombining; }

  bool PassChecks() {
    if (in_.files.empty()) return false;
    if (!IsExistingFile(in_.taggerPath)) {
      host_.ShowError(kTaggerNotFound);
      return false;
    }
    if (!IsExistingFolder(in_.targetFolder)) {
      host_.ShowError(kTargetMissing);
      return false;
    }
    if (!in_.listsInSubfolder && SameFolder(in_.targetFolder, in_.sourceFolder)) {
      host_.ShowError(kSourceWouldBeReplaced);
      return false;
    }
    if (host_.AskQuestion(kProceedQuestion) == BoxAnswer::kNo) {
      outcome_.end = CorpusRunOutcome::End::kDeclined;
      return false;
    }
    return true;
  }

  void Start() {
    host_.ClearTaggedLists();
    host_.SetProgressMaximum(static_cast<int>(in_.files.size()));
    savedTarget_ = in_.targetFolder;
    SetRunButton(Recombining() ? "Please wait... (Task 1/2)" : "Please wait... (Task 1/1)", false);
    host_.SetPreviewEnabled(false);
    host_.SetCancelEnabled(true);
    host_.ClearCancel();
    batch_ = WriteTaggerBatch(in_.taggerPath, in_.language, in_.templatePath);
    outputFolder_ = in_.targetFolder;
    if (in_.listsInSubfolder) {
      listFolder_ = JoinPath(in_.sourceFolder, "tagged_cl_" + RunStampFrom(host_.ShortDate()));
      CreateFolder(listFolder_);
      outputFolder_ = listFolder_ + PathSeparator();
      host_.ShowTarget(outputFolder_);
    }
    outcome_.listFolder = in_.listsInSubfolder ? listFolder_ : in_.targetFolder;
  }

  // Creates the output empty, so that it exists for its short path, and runs the batch.
  void TagOne(const std::string& input, const std::string& output) const {
    WriteAnsiText(PathFromUtf8(output), "");
    const std::string batch = batch_ ? Utf8Path(*batch_) : std::string();
    RunAndWait(PathFromUtf8(ShortPathOf(batch)), ShortPathOf(input), ShortPathOf(output), kShowHidden);
  }

  // Up to `jobs` files are tagged at once; their results are taken in file-list order,
  // so progress, the list of tagged files and the messages come as in a run of one.
  bool TaskOne() {
    const std::size_t count = in_.files.size();
    const std::size_t jobs = in_.jobs < 1 ? 1 : static_cast<std::size_t>(in_.jobs);
    std::deque<std::future<void>> inFlight;
    std::size_t next = 0;
    auto waitForAll = [&] {
      host_.RunBlocking([&] {
        for (auto& job : inFlight) job.wait();
      });
    };
    for (std::size_t i = 0; i < count; ++i) {
      for (; next < count && next < i + jobs; ++next) {
        inFlight.push_back(std::async(std::launch::async, &CorpusRun::TagOne, this,
                                      JoinPath(in_.sourceFolder, in_.files[next]),
                                      JoinPath(outputFolder_, in_.files[next])));
      }
      host_.RunBlocking([&] { inFlight.front().wait(); });
      std::future<void> done = std::move(inFlight.front());
      inFlight.pop_front();
      try {
        done.get();
      } catch (...) {
        waitForAll();
        throw;
      }
      host_.SetProgress(static_cast<int>(i + 1));
      const std::string output = JoinPath(outputFolder_, in_.files[i]);
      if (IsExistingFile(output)) {
        host_.AddTaggedList(output);
        taggedLists_.push_back(output);
        ++outcome_.filesTagged;
      } else {
        outcome_.missingOutputs.push_back(in_.files[i]);
        host_.ReportMissingOutput(in_.files[i], kMissingOutputMessage);
      }
      if (host_.CancelRequested()) {
        waitForAll();  // the files in hand are finished
        return false;
      }
      host_.ProcessEvents();
    }
    return true;
  }

  bool TaskTwo() {
    textFolder_ = JoinPath(in_.sourceFolder, "tagged_plaintext_" + RunStampFrom(host_.ShortDate()));
    CreateFolder(textFolder_);
    outcome_.textFolder = textFolder_;
    host_.ShowTarget(textFolder_);
    SetRunButton("Please wait... (Task 2/2)", false);
    const TargetSets sets = BuildTargetSets(in_.rows);
    const std::size_t count = taggedLists_.size();
    host_.SetProgressMaximum(count == 0 ? 0 : static_cast<int>(count - 1));
    for (std::size_t i = 0; i < count; ++i) {
      const fs::path list = PathFromUtf8(taggedLists_[i]);
      const std::string text = JoinPath(textFolder_, "tf_" + Utf8Path(list.filename()));
      host_.RunBlocking([&] { TransferTaggedListFile(list, PathFromUtf8(text), sets, in_.options); });
      ++outcome_.listsRecombined;
      host_.SetProgress(static_cast<int>(i));
      host_.ProcessEvents();
      if (host_.CancelRequested()) return false;
    }
    return true;
  }

  void SetRunButton(const std::string& caption, bool enabled) {
    runCaption_ = caption;
    host_.SetRunButton(caption, enabled);
  }

  void RestoreIdle() {
    SetRunButton(kRunCaption, true);
    host_.SetPreviewEnabled(true);
    host_.SetCancelEnabled(false);
    host_.ShowTarget(savedTarget_);
  }

  CorpusRunOutcome End(CorpusRunOutcome::End end, const char* words) {
    SetRunButton(runCaption_, true);
    host_.SetPreviewEnabled(true);
    host_.SetCancelEnabled(false);
    bool listsDeleted = false;
    if (in_.deleteLists && Recombining() && in_.listsInSubfolder) {
      listsDeleted = DeleteFolderTree(PathFromUtf8(listFolder_));
    }
    host_.ShowTarget(savedTarget_);
    SetRunButton(kRunCaption, true);
    // The message names a folder that exists: the texts, else the tagged lists.
    std::string folder = !textFolder_.empty() ? textFolder_ : outcome_.listFolder;
    if (listsDeleted && textFolder_.empty()) folder = in_.sourceFolder;
    outcome_.end = end;
    if (host_.ShowInformation(words + folder) == BoxAnswer::kOk) host_.OpenFolder(savedTarget_);
    return outcome_;
  }

  const CorpusRunInputs& in_;
  CorpusRunHost& host_;
  CorpusRunOutcome outcome_;
  std::string savedTarget_;
  std::string runCaption_ = kRunCaption;
  std::optional<fs::path> batch_;
  std::string listFolder_;
  std::string outputFolder_;  // Label16 during Task 1
  std::string textFolder_;
  std::vector<std::string> taggedLists_;
};

}  // namespace

CorpusRunOutcome RunCorpus(const CorpusRunInputs& inputs, CorpusRunHost& host) {
  return CorpusRun(inputs, host).Run();
}

}  // namespace lexmora
