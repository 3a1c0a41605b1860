#pragma once
// What the corpus run needs of the window (or of the command line): message boxes, the
// three buttons, the target label, the progress bar, the list of tagged files, the
// dispatching of pending events and the cancel flag.
#include <functional>
#include <string>

#include "profiles/message_boxes.h"

namespace lexmora {

class CorpusRunHost : public MessageBoxes {
 public:
  // An error raised in the middle of a run, as the platform reports it.
  virtual void ReportFailure(const std::string& message) = 0;
  // A tagger run that left no output: the window shows the message; the command line
  // names the file.
  virtual void ReportMissingOutput(const std::string& sourceFile, const std::string& message) = 0;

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

  // Dispatches the events that are waiting (a click on Cancel among them).
  virtual void ProcessEvents() = 0;
  // Runs blocking work (waiting for a tagger) to its end; a window keeps repainting
  // and taking clicks meanwhile.
  virtual void RunBlocking(const std::function<void()>& work) { work(); }
  virtual bool CancelRequested() = 0;
  virtual void ClearCancel() = 0;

  // Opens the folder in the file manager.
  virtual void OpenFolder(const std::string& folder) = 0;
  // Today's short date, from which the dated folders are named.
  virtual std::string ShortDate();
};

}  // namespace lexmora
