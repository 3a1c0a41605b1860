#include "window_run_host.h"

#include <algorithm>

#include "paths.h"
#include "recording_run_host.h"
#include "run_choices_plan.h"
#include "run_manifest.h"
#include "platform/code_page.h"
#include "platform/process.h"

namespace lexmora {
namespace {

constexpr const char* kTaskOneCancelled = "Transfer canceled. Recombined corpus in: ";
constexpr const char* kTaskTwoCancelled = "Transfer canceled. Rest of recombined corpus in: ";
constexpr const char* kDone = "Transfer successfull. Rest of recombined corpus in: ";
constexpr std::size_t kFailuresNamed = 5;

// A line for each of the first `named` of `count` things (line(i) words the i-th), then
// how many more there are: a box names a few and counts the rest.
template <typename Line>
void AppendFirstFew(std::string& message, std::size_t count, std::size_t named, const Line& line,
                    const char* more = " more") {
  for (std::size_t i = 0; i < count && i < named; ++i) message.append("\n").append(line(i));
  if (count > named) message.append("\n(and ").append(std::to_string(count - named)).append(more).append(")");
}

}  // namespace

std::string FailedFilesMessage(const CorpusRunOutcome& outcome) {
  const std::size_t count = outcome.failures.size();
  std::string message = std::to_string(count) + (count == 1 ? " file" : " files") +
                        " failed and " + (count == 1 ? "is" : "are") + " not in the corpus:";
  AppendFirstFew(message, count, kFailuresNamed, [&](std::size_t i) {
    return ReadableName(outcome.failures[i].file) + ": " + outcome.failures[i].reason;
  });
  for (const FileFailure& failure : outcome.failures) {
    if (failure.taggerWords.empty()) continue;
    message.append("\n\nThe tagger's words for ").append(ReadableName(failure.file)).append(":\n").append(failure.taggerWords);
    break;
  }
  return message;
}

std::string TagsLeftOutMessage(const CorpusRunOutcome& outcome) {
  std::string message = "Tokens left out, as the table has no row for their tags:";
  AppendFirstFew(message, outcome.tagsLeftOut.size(), kFailuresNamed, [&](std::size_t i) {
    return ReadableName(outcome.tagsLeftOut[i].file) + ": " + TagsWithCounts(outcome.tagsLeftOut[i].tags);
  }, " more files");
  return message;
}

std::string StoppedFilesMessage(const CorpusRunOutcome& outcome) {
  std::string message = "The tagger was stopped; not tagged:";
  AppendFirstFew(message, outcome.filesStopped.size(), kFailuresNamed,
                 [&](std::size_t i) { return ReadableName(outcome.filesStopped[i]); });
  return message;
}

std::string CharacterLossMessage(const CorpusRunOutcome& outcome) {
  std::size_t total = 0;
  for (const CharacterLoss& loss : outcome.losses) total += loss.count;
  const bool malformed = std::ranges::any_of(outcome.losses, [](const CharacterLoss& loss) { return loss.malformed; });
  std::string message = std::to_string(total) + (total == 1 ? " character" : " characters") +
                        " could not be held by the encoding they were written in and became \"?\"" +
                        (malformed ? ", or were not well-formed in their source and became U+FFFD (\"?\" in ANSI):" : ":");
  AppendFirstFew(message, outcome.losses.size(), kFailuresNamed, [&](std::size_t i) {
    const CharacterLoss& loss = outcome.losses[i];
    return ReadableName(loss.file) + ": " + std::to_string(loss.count) + " in " +
           (loss.task == RunTask::kTagging ? "the tagger's input (" : "the recombined text (") +
           (loss.malformed ? "not well-formed " : "") + EncodingName(loss.encoding) + ")";
  }, " more files");
  return message;
}

void WindowRunHost::SetRunButton(const std::string& caption, bool enabled) {
  runCaption_ = caption;
  controls_.SetRunButton(caption, enabled);
}

void WindowRunHost::RunStarted(const CorpusRunInputs& inputs) {
  savedTarget_ = inputs.targetFolder;
  sourceFolder_ = inputs.sourceFolder;
  listsInSubfolder_ = inputs.listsInSubfolder;
  recombining_ = inputs.mode == RunMode::kRecombining;
  controls_.ClearTaggedLists();
  SetRunButton(recombining_ ? "Please wait... (Task 1/2)" : "Please wait... (Task 1/1)", false);
  controls_.SetPreviewEnabled(false);
  controls_.SetCancelEnabled(true);
}

void WindowRunHost::TaskStarted(RunTask task, int files, const std::string& folder) {
  // The bar never gets an empty range (drawn as an endless busy bar) and starts empty.
  if (task == RunTask::kTagging) {
    controls_.SetProgressMaximum(std::max(files, 1));
    controls_.SetProgress(0);
    // While Task 1 runs, the label shows the list folder followed by a separator.
    if (listsInSubfolder_) controls_.ShowTarget(folder + PathSeparator());
  } else {
    controls_.ShowTarget(folder);
    SetRunButton("Please wait... (Task 2/2)", false);
    // Task 2 counts its lists from 0, so the bar stands full after the last; a single
    // list counts from 1 on a range of one.
    taskTwoFirst_ = files == 1 ? 1 : 0;
    controls_.SetProgressMaximum(std::max(files - 1, 1));
    controls_.SetProgress(0);
  }
}

void WindowRunHost::FileTagged(int index, const std::string& list) {
  controls_.SetProgress(index + 1);
  controls_.AddTaggedList(list);
}

// A list that stands from the run gone on with counts as tagged now.
void WindowRunHost::FileSkipped(int index, const std::string& list) { FileTagged(index, list); }

void WindowRunHost::ListRecombined(int index, const std::string&, const std::string&) {
  controls_.SetProgress(taskTwoFirst_ + index);
}

void WindowRunHost::FileFailed(RunTask task, int index, const FileFailure& failure) {
  controls_.SetProgress(task == RunTask::kTagging ? index + 1 : taskTwoFirst_ + index);
  if (failure.listMissing) controls_.ShowError(kMissingOutputMessage);
}

void WindowRunHost::ListsBeingDeleted(const std::string& folder) { controls_.ShowDeletingLists(folder); }

void WindowRunHost::RunEnded(const CorpusRunOutcome& outcome) {
  using End = CorpusRunOutcome::End;
  if (outcome.end == End::kFailed) {
    // The window is made ready for the next run before the error is shown.
    SetRunButton(kRunCaption, true);
    controls_.SetPreviewEnabled(true);
    controls_.SetCancelEnabled(false);
    controls_.ShowTarget(savedTarget_);
    controls_.ShowFailure(outcome.error);
    return;
  }
  SetRunButton(runCaption_, true);
  controls_.SetPreviewEnabled(true);
  controls_.SetCancelEnabled(false);
  controls_.ShowTarget(savedTarget_);
  SetRunButton(kRunCaption, true);
  if (!outcome.losses.empty()) controls_.ShowInformation(CharacterLossMessage(outcome));
  // A run whose every file failed made nothing: that is an error, never a success.
  const int made = recombining_ ? outcome.listsRecombined : outcome.filesTagged;
  if (outcome.end == End::kDone && made == 0 && !outcome.failures.empty()) {
    controls_.ShowError("Transfer failed: no file could be " + std::string(recombining_ ? "recombined" : "tagged") +
                        ".\n\n" + FailedFilesMessage(outcome));
    return;
  }
  const char* words = outcome.end == End::kDone                        ? kDone
                      : outcome.lastTask == RunTask::kRecombining ? kTaskTwoCancelled
                                                                     : kTaskOneCancelled;
  // The message names a folder that exists: the texts, else the tagged lists.
  std::string folder = !outcome.textFolder.empty() ? outcome.textFolder : outcome.listFolder;
  if (outcome.listsDeleted && outcome.textFolder.empty()) folder = sourceFolder_;
  std::string message = words + folder;
  if (!outcome.failures.empty()) message += "\n\n" + FailedFilesMessage(outcome);
  if (!outcome.tagsLeftOut.empty()) message += "\n\n" + TagsLeftOutMessage(outcome);
  if (!outcome.filesStopped.empty()) message += "\n\n" + StoppedFilesMessage(outcome);
  if (controls_.ShowInformation(message) == BoxAnswer::kOk) controls_.OpenFolder(savedTarget_);
}

namespace {

// The metadata table's problems, shown before the run starts: the first few, and how
// many more.
std::string MetadataProblemsMessage(const std::vector<std::string>& problems) {
  constexpr std::size_t kNamed = 10;
  std::string message = "The metadata table does not fit every text; the texts it has no row for get none:";
  AppendFirstFew(message, problems.size(), kNamed, [&](std::size_t i) { return problems[i]; });
  return message;
}

void OfferToResume(CorpusRunInputs& inputs, RunManifest& manifest, MessageBoxes& boxes) {
  // Only where the run's own checks would pass: they come first and tell what is wrong.
  if (!IsExistingFile(inputs.taggerPath) || !IsExistingFolder(inputs.targetFolder)) return;
  const std::optional<UnfinishedRun> unfinished = FindUnfinishedRun(inputs, kManifestName);
  if (!unfinished) return;
  const std::string question = "The run into " + ReadableName(unfinished->listFolder) + " was not finished (" +
                               unfinished->end + ", " + std::to_string(unfinished->tagged) + " of " +
                               std::to_string(unfinished->files) +
                               " files tagged). Continue it?\n\nYes: only the files without a tagged list are "
                               "tagged. No: a new run of all files.";
  if (boxes.AskQuestion(question) == BoxAnswer::kNo) return;
  inputs.datedFolders = CorpusRunInputs::DatedFolders::kExactlyTheStamped;
  PlanResume(inputs, kManifestName, manifest);
}

}  // namespace

CorpusRunOutcome RunWindowCorpus(CorpusRunInputs inputs, const RunChoices& choices, WindowRunHost& host) {
  // An empty file list: the button does nothing (the subfolders may hold texts).
  if (inputs.files.empty() && !choices.includeSubfolders) return {};
  if (const std::vector<std::string> problems = ApplyRunChoices(choices, inputs); !problems.empty()) {
    host.ShowInformation(MetadataProblemsMessage(problems));
  }
  // Kept beside the lists as the command line keeps it, so a run that is cancelled,
  // stopped or killed can be gone on with.
  inputs.recordNamesBesideLists = {kManifestName};
  // An installation that lacks a file the template names is told before the question,
  // with what to do, rather than by every text failing.
  inputs.checkInstallationFirst = true;
  RunManifest manifest(inputs, {"lexmora", LEXMORA_VERSION}, {}, {}, kManifestName);
  if (RecordTaggerEncoding(inputs, manifest)) OfferToResume(inputs, manifest, host);
  RecordingRunHost recording(host, manifest);
  return RunCorpus(inputs, recording);
}

}  // namespace lexmora
