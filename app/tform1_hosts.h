#pragma once
// How the core's commands see the window: boxes and dialogs through Dialogs, the rest
// through the window's controls. Included only by the window's handler files.
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "platform/folders.h"
#include "profiles/settings_commands.h"
#include "qt_text.h"
#include "tagging/installation_check.h"
#include "tagging/preview.h"
#include "tagging/window_run_host.h"
#include "tform1.h"

namespace lexmora {

// Message boxes of any host, shown through the window's dialogs. Once the user has
// closed the window during a command, the command's remaining boxes are not shown: they
// count as closed without an answer (a question as No).
template <typename Host>
class BoxesThrough : public Host {
 public:
  BoxesThrough(Dialogs& dialogs, const bool& closing) : dialogs_(dialogs), closing_(closing) {}
  void ShowError(const std::string& m) override {
    if (!closing_) dialogs_.ShowError(m);
  }
  BoxAnswer ShowInformation(const std::string& m) override {
    return closing_ ? BoxAnswer::kClosed : dialogs_.ShowInformation(m);
  }
  BoxAnswer AskQuestion(const std::string& m) override { return closing_ ? BoxAnswer::kNo : dialogs_.AskQuestion(m); }
  BoxAnswer ShowPlain(const std::string& m) override { return closing_ ? BoxAnswer::kClosed : dialogs_.ShowPlain(m); }

 protected:
  Dialogs& dialogs_;
  const bool& closing_;
};

// Runs blocking work on a worker thread while the window goes on repainting and taking
// clicks; rethrows what the work threw.
inline void RunKeepingWindowAlive(const std::function<void()>& work) {
  QEventLoop loop;
  std::exception_ptr error;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec();
  worker.join();
  if (error) std::rethrow_exception(error);
}

class TForm1::SettingsCommandsHost : public BoxesThrough<SettingsHost> {
 public:
  explicit SettingsCommandsHost(TForm1& form) : BoxesThrough(form.dialogs_, form.closeRequested_), form_(form) {}
  std::optional<std::string> ChooseFileToSave(const FileDialog& d) override { return dialogs_.ChooseFileToSave(d); }
  std::optional<std::string> ChooseFileToOpen(const FileDialog& d) override { return dialogs_.ChooseFileToOpen(d); }
  void ShowControlsPage() override { form_.PageControl1->setCurrentIndex(kControlsPage); }

 private:
  TForm1& form_;
};

// The window's controls as a run shows itself in them.
class TForm1::RunWindowControls : public BoxesThrough<RunControls> {
 public:
  explicit RunWindowControls(TForm1& form) : BoxesThrough(form.dialogs_, form.closeRequested_), form_(form) {}
  void ShowFailure(const std::string& m) override {
    if (!closing_) dialogs_.ShowFailure(WithFullStop(m));
  }
  void SetRunButton(const std::string& caption, bool enabled) override {
    form_.Button6->setText(FromUtf8(caption));
    form_.Button6->setEnabled(enabled);
  }
  void SetPreviewEnabled(bool enabled) override { form_.Button24->setEnabled(enabled); }
  void SetCancelEnabled(bool enabled) override { form_.Button1->setEnabled(enabled); }
  void ShowTarget(const std::string& text) override {
    form_.Label16->setText(FromUtf8(text));
    form_.Label16->adjustSize();
  }
  void SetProgressMaximum(int maximum) override { form_.ProgressBar1->setMaximum(maximum); }
  void SetProgress(int position) override { form_.ProgressBar1->setValue(position); }
  void ClearTaggedLists() override { form_.Memo3->clear(); }
  void AddTaggedList(const std::string& path) override { form_.Memo3->appendPlainText(FromUtf8(ReadableName(path))); }
  void OpenFolder(const std::string& folder) override { dialogs_.OpenFolder(folder); }
  void ShowDeletingLists(const std::string& folder) override {
    form_.RunStatus->setText("Deleting the tagged lists: " + FromUtf8(folder));
    form_.Button1->setEnabled(false);  // nothing is left to cancel
    barBeforeDeleting_ = {form_.ProgressBar1->maximum(), form_.ProgressBar1->value()};
    form_.ProgressBar1->setMaximum(0);  // an endless busy bar: the deletion's length is not known
  }
  // The bar as it stood after the last list, where the deletion's busy bar was shown.
  void RestoreProgress() {
    if (!barBeforeDeleting_) return;
    form_.ProgressBar1->setMaximum(barBeforeDeleting_->first);
    form_.ProgressBar1->setValue(barBeforeDeleting_->second);
  }

 private:
  TForm1& form_;
  std::optional<std::pair<int, int>> barBeforeDeleting_;
};

class TForm1::RunHost : public WindowRunHost {
 public:
  explicit RunHost(TForm1& form) : WindowRunHost(controls_), controls_(form), form_(form) {}
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  void RunBlocking(const std::function<void()>& work) override { RunKeepingWindowAlive(work); }
  bool CancelRequested() override { return form_.cancelRequested_; }
  bool EndNowRequested() override { return form_.stopNow_ == StopNow::kStopped; }
  void ClearCancel() override {
    form_.cancelRequested_ = false;
    form_.stopNow_ = StopNow::kNotAsked;
  }
  void TaskStarted(RunTask task, int files, const std::string& folder) override {
    form_.tagging_ = task == RunTask::kTagging;
    WindowRunHost::TaskStarted(task, files, folder);
  }
  void RunEnded(const CorpusRunOutcome& outcome) override {
    form_.tagging_ = false;
    form_.RunStatus->clear();  // the run has stopped; its boxes tell how
    controls_.RestoreProgress();
    WindowRunHost::RunEnded(outcome);
  }

 private:
  RunWindowControls controls_;
  TForm1& form_;
};

class TForm1::PreviewWindowHost : public BoxesThrough<PreviewHost> {
 public:
  explicit PreviewWindowHost(TForm1& form) : BoxesThrough(form.dialogs_, form.closeRequested_), form_(form) {}
  void SetPreviewCaption(const std::string& caption) override { form_.Button24->setText(FromUtf8(caption)); }
  void ShowOld(const std::string& utf8) override { form_.Memo10->setPlainText(FromUtf8(utf8)); }
  void ShowNew(const std::string& utf8) override { form_.Memo2->setPlainText(FromUtf8(utf8)); }
  void RunBlocking(const std::function<void()>& work) override { RunKeepingWindowAlive(work); }

 private:
  TForm1& form_;
};

// The drive search shows the folder it is in and can be cancelled.
class TForm1::CheckHost : public BoxesThrough<InstallationCheckHost> {
 public:
  explicit CheckHost(TForm1& form) : BoxesThrough(form.dialogs_, form.closeRequested_), form_(form) {}
  bool SearchingFolder(const std::string& folder) override {
    if (!progress_) {
      // Shown at once (not after the dialog's own delay), in the language of the boxes.
      progress_ = std::make_unique<QProgressDialog>("", "Abbrechen", 0, 0, &form_);
      progress_->setWindowTitle(kApplicationTitle);
      progress_->setWindowModality(Qt::WindowModal);
      progress_->setMinimumDuration(0);
      progress_->setFixedWidth(kSearchWidth);
      progress_->show();
    }
    if (++folders_ % 64 == 1) {
      // A long path is cut in the middle, so that the dialog keeps its width.
      const QString shown = progress_->fontMetrics().elidedText(FromUtf8(folder), Qt::ElideMiddle, kSearchWidth - 60);
      progress_->setLabelText("Suche nach Perl in:\n" + shown);
      QCoreApplication::processEvents();
    }
    // Closing the window ends the search too.
    return !progress_->wasCanceled() && !form_.closeRequested_;
  }
  void EndSearch() { progress_.reset(); }
  // Boxes come after the progress dialog has gone.
  void ShowError(const std::string& m) override {
    EndSearch();
    BoxesThrough::ShowError(m);
  }
  BoxAnswer ShowInformation(const std::string& m) override {
    EndSearch();
    return BoxesThrough::ShowInformation(m);
  }

 private:
  static constexpr int kSearchWidth = 480;
  TForm1& form_;
  std::unique_ptr<QProgressDialog> progress_;
  long folders_ = 0;
};

}  // namespace lexmora
