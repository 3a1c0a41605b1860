#pragma once
// How the window shows a corpus run: "Tag and recombine corpus" turning into "Please
// wait... (Task n/m)", Preview and Cancel locked and freed, the target label showing the
// folder in hand, the progress bar, the list of tagged files, the message boxes, and the
// folder opened after an end box closed with OK. The window's controls stand behind
// RunControls, so the same sequence is tested without a window.
#include <string>

#include "corpus_run.h"
#include "profiles/run_choices.h"

namespace lexmora {

class RunControls : public MessageBoxes {
 public:
  // An error that ended the run, as the platform reports it.
  virtual void ShowFailure(const std::string& message) = 0;
  // Button6 ("Tag and recombine corpus"), Button24 ("Preview"), Button1 ("Cancel").
  virtual void SetRunButton(const std::string& caption, bool enabled) = 0;
  virtual void SetPreviewEnabled(bool enabled) = 0;
  virtual void SetCancelEnabled(bool enabled) = 0;
  // Label16.
  virtual void ShowTarget(const std::string& text) = 0;
  // ProgressBar1 (minimum 0).
  virtual void SetProgressMaximum(int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  // Memo3, the list of tagged files.
  virtual void ClearTaggedLists() = 0;
  virtual void AddTaggedList(const std::string& path) = 0;
  // Opens the folder in the file manager.
  virtual void OpenFolder(const std::string& folder) = 0;
  // The dated folder of tagged lists is being deleted: shown as work going on until the
  // run ends.
  virtual void ShowDeletingLists(const std::string& folder) = 0;
};

// Controls that show nothing of a run but its boxes, which are left to the subclass: the
// window's run without a window (a benchmark, pictures of the end boxes).
class BoxesOnlyControls : public RunControls {
 public:
  void SetRunButton(const std::string&, bool) override {}
  void SetPreviewEnabled(bool) override {}
  void SetCancelEnabled(bool) override {}
  void ShowTarget(const std::string&) override {}
  void SetProgressMaximum(int) override {}
  void SetProgress(int) override {}
  void ClearTaggedLists() override {}
  void AddTaggedList(const std::string&) override {}
  void OpenFolder(const std::string&) override {}
  void ShowDeletingLists(const std::string&) override {}
};

// The window's side of a run. The services (events, cancel, blocking work, the date)
// are left to the window's own subclass.
class WindowRunHost : public CorpusRunHost {
 public:
  explicit WindowRunHost(RunControls& controls) : controls_(controls) {}

  void ShowError(const std::string& m) override { controls_.ShowError(m); }
  BoxAnswer ShowInformation(const std::string& m) override { return controls_.ShowInformation(m); }
  BoxAnswer AskQuestion(const std::string& m) override { return controls_.AskQuestion(m); }
  BoxAnswer ShowPlain(const std::string& m) override { return controls_.ShowPlain(m); }

  void RunStarted(const CorpusRunInputs& inputs) override;
  void TaskStarted(RunTask task, int files, const std::string& folder) override;
  void FileTagged(int index, const std::string& list) override;
  void FileSkipped(int index, const std::string& list) override;
  void ListRecombined(int index, const std::string& list, const std::string& text) override;
  void FileFailed(RunTask task, int index, const FileFailure& failure) override;
  void CharactersNotHeld(const CharacterLoss&) override {}  // told once, before the end box
  void ListsBeingDeleted(const std::string& folder) override;
  void RunEnded(const CorpusRunOutcome& outcome) override;

 private:
  void SetRunButton(const std::string& caption, bool enabled);

  RunControls& controls_;
  std::string savedTarget_;
  std::string sourceFolder_;
  std::string runCaption_ = kRunCaption;
  bool listsInSubfolder_ = true;
  bool recombining_ = false;
  int taskTwoFirst_ = 0;  // the bar's position for Task 2's first list
};

// What the end box adds when files failed: how many, the first few with their reasons,
// and the tagger's own words for the first one that has any. A run that made nothing
// ends with these in an error box instead.
std::string FailedFilesMessage(const CorpusRunOutcome& outcome);
// What the end box adds when texts left tokens out for their tags not being in the
// table: the first few files with their tags and counts.
std::string TagsLeftOutMessage(const CorpusRunOutcome& outcome);
// What the end box adds when the tagger was stopped: the files it left untagged.
std::string StoppedFilesMessage(const CorpusRunOutcome& outcome);

// The warning shown before the end box when characters could not be held: how many in
// how many files, the first few files named.
std::string CharacterLossMessage(const CorpusRunOutcome& outcome);

// The window's run, toolkit-free: the inputs of the specified controls with the Outputs
// page's choices applied (the metadata table's problems shown first), the run's manifest
// kept beside its lists, and, where an unfinished run into the same folders is found,
// the question whether to go on with it (Yes: only the files without a standing list are
// tagged).
CorpusRunOutcome RunWindowCorpus(CorpusRunInputs inputs, const RunChoices& choices, WindowRunHost& host);

}  // namespace lexmora
