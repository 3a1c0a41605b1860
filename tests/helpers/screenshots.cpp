// Saves a PNG of every visible page of the window, of its file and folder dialogs and of
// its message boxes, these with the window manager's frame and title bar:
// screenshots OUTPUT_FOLDER [PROGRAM_FOLDER [--run]]
// The boxes are the real ones, as the window's commands show them: an information box and
// an error box of the tagger check (with the tagger that is set, then with a missing
// one). With --run it then tags and recombines the current folder into itself, as a user
// does with "= source directory", answering the run's question with Yes, and saves its
// end box and the pages that show the run's result.
//
// The pages show the tag table with a row selected, once with the focus in the table
// and once elsewhere, so that a selection nobody can see shows in the pictures.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "application_setup.h"
#include "platform/process.h"
#include "qt_dialogs.h"
#include "scripted_dialogs.h"
#include "outputs_page.h"
#include "statistics_page.h"
#include "tagging/window_run_host.h"
#include "tform1.h"

namespace {

// The real boxes, file and folder dialogs; the boxes shown are noted too. The file manager
// is never opened.
class RealFileDialogs : public lexmora::test::ScriptedDialogs {
 public:
  explicit RealFileDialogs(lexmora::QtDialogs& real) : real_(real) {}
  void ShowError(const std::string& m) override {
    ScriptedDialogs::ShowError(m);
    real_.ShowError(m);
  }
  lexmora::BoxAnswer ShowInformation(const std::string& m) override {
    ScriptedDialogs::ShowInformation(m);
    return real_.ShowInformation(m);
  }
  lexmora::BoxAnswer AskQuestion(const std::string& m) override {
    ScriptedDialogs::AskQuestion(m);
    return real_.AskQuestion(m);
  }
  lexmora::BoxAnswer ShowPlain(const std::string& m) override {
    ScriptedDialogs::ShowPlain(m);
    return real_.ShowPlain(m);
  }
  std::optional<std::string> ChooseFileToSave(const lexmora::FileDialog& d) override {
    return real_.ChooseFileToSave(d);
  }
  std::optional<std::string> ChooseFileToOpen(const lexmora::FileDialog& d) override {
    return real_.ChooseFileToOpen(d);
  }
  std::optional<std::string> ChooseFolder(const std::string& prompt) override { return real_.ChooseFolder(prompt); }

 private:
  lexmora::QtDialogs& real_;
};

// What the screen shows of a window, with the frame and title bar that the window
// manager draws around it (grab() leaves them out).
QPixmap WithFrame(QWidget& window) {
  QScreen* screen = window.screen();
  const QRect frame = window.frameGeometry().intersected(screen->geometry());
  const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  return shot.isNull() ? window.grab() : shot;
}

// Once the next file dialog is open and has read its folder, saves its picture and
// cancels it. Windows shows its own file dialogs, with no widgets of ours: the screen
// is pictured then.
void SaveWhenDialogOpens(const QString& file, int triesLeft = 300) {
  QTimer::singleShot(10, qApp, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (triesLeft > 0) SaveWhenDialogOpens(file, triesLeft - 1);
      return;
    }
    QTimer::singleShot(1500, dialog, [=] {
      const bool ours = dialog->findChild<QWidget*>("treeView") != nullptr;
      QScreen* screen = dialog->screen();
      (ours ? WithFrame(*dialog) : screen->grabWindow(0)).save(file);
      dialog->reject();
    });
  });
}

// Answers every box that opens while it lives, saving each as "box-NAME.png", NAME given
// by `name` from the box's kind and message ("" when not to be saved): a question with
// `answer`, any other box with its OK.
class BoxAnswerer : public QObject {
 public:
  BoxAnswerer(QString output, std::function<QString(const QString&, const QString&)> name, QString answer)
      : output_(std::move(output)), name_(std::move(name)), answer_(std::move(answer)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &BoxAnswerer::Look);
    timer->start(50);
  }

 private:
  void Look() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    Answer(box, 25);
  }

  // Once the window manager has drawn the box's title bar (or after a few seconds
  // without one): the middle of the title bar is no longer the box's own background.
  void Answer(QMessageBox* box, int triesLeft) {
    const int titleBar = box->windowHandle() != nullptr ? box->windowHandle()->frameMargins().top() : 0;
    const QImage shot = WithFrame(*box).toImage();
    const bool framed = titleBar > 2 && shot.height() > titleBar &&
                        QColor(shot.pixel(shot.width() / 2, titleBar / 2)) != box->palette().color(QPalette::Window);
    if (!framed && triesLeft > 0) {
      QTimer::singleShot(200, box, [=, this] { Answer(box, triesLeft - 1); });
      return;
    }
    QTimer::singleShot(300, box, [this, box] {
      const QMessageBox::Icon icon = box->icon();
      const QString kind = icon == QMessageBox::Critical      ? "error"
                           : icon == QMessageBox::Information ? "information"
                           : icon == QMessageBox::Question    ? "question"
                                                              : "plain";
      if (const QString file = name_(kind, box->text()); !file.isEmpty()) {
        WithFrame(*box).save(output_ + "/box-" + file + ".png");
      }
      const QString press = icon == QMessageBox::Question ? answer_ : "OK";
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == press) return button->click();
      }
    });
  }

  QString output_;
  std::function<QString(const QString&, const QString&)> name_;
  QString answer_;
};

// The window's end of a run, shown through the real boxes: how the window words a run
// that ended as an outcome says.
class EndBoxes : public lexmora::BoxesOnlyControls {
 public:
  explicit EndBoxes(lexmora::QtDialogs& real) : real_(real) {}
  void ShowError(const std::string& m) override { real_.ShowError(m); }
  lexmora::BoxAnswer ShowInformation(const std::string& m) override { return real_.ShowInformation(m); }
  lexmora::BoxAnswer AskQuestion(const std::string& m) override { return real_.AskQuestion(m); }
  lexmora::BoxAnswer ShowPlain(const std::string& m) override { return real_.ShowPlain(m); }
  void ShowFailure(const std::string& m) override { real_.ShowFailure(m); }

 private:
  lexmora::QtDialogs& real_;
};

void ShowRunEnd(lexmora::QtDialogs& real, const lexmora::CorpusRunInputs& inputs,
                const lexmora::CorpusRunOutcome& outcome) {
  EndBoxes boxes(real);
  struct Host : lexmora::WindowRunHost {
    using WindowRunHost::WindowRunHost;
    bool CancelRequested() override { return false; }
  } host(boxes);
  host.RunStarted(inputs);
  host.RunEnded(outcome);
}

void AnswerBoxes(const QString& output, const std::function<QString(const QString&, const QString&)>& name, const QString& answer,
                 const std::function<void()>& step) {
  BoxAnswerer answerer(output, name, answer);
  step();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) return 2;
  const std::filesystem::path program = argc > 2 ? argv[2] : ".";
  lexmora::SetUpApplication(program);  // as the program does
  // Qt's file dialog restores the user's last folder, view and columns: the pictures
  // show it as a first use does, and leave the user's own state alone.
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QSettings::UserScope, "QtProject").remove("FileDialog");
  const QString output = argv[1];
  const bool run = argc > 3 && QString(argv[3]) == "--run";
  lexmora::QtDialogs real;
  RealFileDialogs dialogs(real);
  lexmora::TForm1 form(dialogs, program);
  real.SetOwner(&form);
  form.RadioButton2->setChecked(true);
  form.ListView1->setCurrentItem(form.ListView1->topLevelItem(4));
  form.show();
  const char* const names[] = {"source", "lists", "options", "controls", "help", "about"};
  auto savePage = [&](int page, const QString& name, QWidget* focus = nullptr) {
    form.PageControl1->setCurrentIndex(page);
    if (focus != nullptr) focus->setFocus();
    QApplication::processEvents();
    form.grab().save(output + "/page-" + QString::number(page) + "-" + name + ".png");
  };
  auto saveDialog = [&](const QString& name, const std::function<void()>& open) {
    SaveWhenDialogOpens(output + "/dialog-" + name + ".png");
    open();
  };
  QTimer::singleShot(500, [&] {
    for (int page = 0; page < 6; ++page) {
      if (page == lexmora::TForm1::kListsPage) continue;
      savePage(page, names[page], page == lexmora::TForm1::kOptionsPage ? form.ListView1 : nullptr);
    }
    // The Outputs page with formats chosen (shown, not saved).
    lexmora::RunChoices choices = form.Outputs->Choices();
    lexmora::RunChoices shown = choices;
    shown.verticalText = shown.conllu = shown.keepParagraphs = true;
    form.Outputs->ShowChoices(shown);
    savePage(lexmora::TForm1::kOutputsPage, "outputs");
    form.Outputs->ShowChoices(choices);
    // As during a run: every command button of the page greyed but Cancel.
    QList<QPushButton*> buttons = form.TabSheet7->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) button->setEnabled(button == form.Button1);
    form.Button6->setText("Please wait... (Task 1/2)");
    savePage(lexmora::TForm1::kOptionsPage, "options-running", form.Button1);
    for (QPushButton* button : buttons) button->setEnabled(button != form.Button1);
    form.Button6->setText(lexmora::kRunCaption);

    saveDialog("folder", [&] { form.Button4->click(); });
    // The boxes as the program shows them, saved and closed once open.
    auto same = [](const QString& prefix) {
      return [prefix](const QString& kind, const QString&) { return prefix + kind; };
    };
    AnswerBoxes(output, same(""), "Nein", [&] { real.ShowPlain("No settings to save."); });
    AnswerBoxes(output, same(""), "Nein", [&] {
      real.AskQuestion("Tagging and recombining could take several minutes. Do you really want to proceed?");
    });
    // The tagger check: with the tagger that is set (where Perl is missing, its question
    // is answered No), then with a tagger that is not there.
    form.PageControl1->setCurrentIndex(lexmora::TForm1::kControlsPage);
    const QString tagger = form.Edit1->text();
    AnswerBoxes(output, same("check-"), "Nein", [&] { form.Button10->click(); });
    form.Edit1->setText(tagger + "-missing");
    AnswerBoxes(output, same("missing-tagger-"), "Nein", [&] { form.Button10->click(); });
    form.Edit1->setText(tagger);
    form.PageControl1->setCurrentIndex(lexmora::TForm1::kOptionsPage);
    // Loading a profile asks first: Yes.
    const auto none = [](const QString&, const QString&) { return QString(); };
    AnswerBoxes(output, none, "Ja", [&] { saveDialog("open-profile", [&] { form.Button22->click(); }); });
    AnswerBoxes(output, none, "Ja", [&] { saveDialog("save-profile", [&] { form.Button23->click(); }); });
    // The tagger's dialog as its button opens it; the button itself would save the
    // settings after the dialog.
    saveDialog("tagger", [&] {
      real.ChooseFileToOpen({"Datei wählen...", "", lexmora::ExecutableFilter(), lexmora::TaggerDefaultExtension()});
    });
    if (run) {
      form.Button5->click();  // "= source directory"
      dialogs.shown.clear();
      // The run tells of characters its encodings could not hold, then how it ended.
      const auto runBox = [](const QString& kind, const QString& text) -> QString {
        if (kind != "information") return "run-" + kind;
        return text.contains("could not be held") ? "run-losses" : "run-end";
      };
      AnswerBoxes(output, runBox, "Ja", [&] { form.Button6->click(); });
      // The lists' page has no tab (it is hidden): the page alone is pictured.
      form.PageControl1->setCurrentIndex(lexmora::TForm1::kListsPage);
      QApplication::processEvents();
      form.PageControl1->currentWidget()->grab().save(output + "/page-1-lists-after-run.png");
      savePage(lexmora::TForm1::kOptionsPage, "options-after-run", form.Button6);
      // The statistics page, once it has counted the run's lists.
      for (int waited = 0; waited < 200 && (form.Statistics->Counting() || form.Statistics->Shown() == nullptr); ++waited) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
      }
      savePage(form.PageControl1->count() - 1, "statistics");
      for (const std::string& line : dialogs.shown) std::printf("%s\n", line.c_str());

      // The end of a run as it deletes its lists, and the boxes of runs that stopped
      // their tagger or in which files failed.
      // The run's own folders, as its lists name them.
      const std::string lists =
          std::filesystem::path(form.Memo3->toPlainText().split('\n').value(0).toStdString()).parent_path().string();
      std::string texts = lists;
      texts.replace(texts.rfind("tagged_cl_"), 10, "tagged_plaintext_");
      const QString status = form.RunStatus->text();
      form.RunStatus->setText("Deleting the tagged lists: " + QString::fromStdString(lists));
      form.ProgressBar1->setMaximum(0);
      form.Button6->setText("Please wait... (Task 2/2)");
      for (QPushButton* button : buttons) button->setEnabled(false);
      savePage(lexmora::TForm1::kOptionsPage, "options-deleting-lists");
      for (QPushButton* button : buttons) button->setEnabled(button != form.Button1);
      form.Button6->setText(lexmora::kRunCaption);
      form.ProgressBar1->setMaximum(3);
      form.RunStatus->setText(status);
      AnswerBoxes(output, same("stop-"), "Nein", [&] { real.AskQuestion("Stop the tagger now? The file in hand is not tagged."); });
      lexmora::CorpusRunInputs inputs;
      inputs.sourceFolder = form.Label9->text().toStdString();
      inputs.targetFolder = inputs.sourceFolder;
      inputs.mode = lexmora::RunMode::kRecombining;
      lexmora::CorpusRunOutcome outcome;
      outcome.end = lexmora::CorpusRunOutcome::End::kDone;
      outcome.lastTask = lexmora::RunTask::kRecombining;
      outcome.listFolder = lists;
      outcome.textFolder = texts;
      outcome.filesTagged = outcome.listsRecombined = 2;
      const auto failure = [](const char* file, const char* words) {
        lexmora::FileFailure failed;
        failed.file = file;
        failed.reason = "the tagger ended with exit code 3";
        failed.taggerWords = words;
        return failed;
      };
      outcome.failures = {failure("regen.txt", "Lexikon german.par fehlt")};
      AnswerBoxes(output, same("run-end-some-failed-"), "OK", [&] { ShowRunEnd(real, inputs, outcome); });
      outcome.filesTagged = outcome.listsRecombined = 0;
      outcome.failures = {failure("garten.txt", "Lexikon german.par fehlt"), failure("regen.txt", ""),
                          failure("termine.txt", "")};
      AnswerBoxes(output, same("run-all-failed-"), "OK", [&] { ShowRunEnd(real, inputs, outcome); });
      outcome.end = lexmora::CorpusRunOutcome::End::kCancelled;
      outcome.lastTask = lexmora::RunTask::kTagging;
      outcome.textFolder.clear();
      outcome.filesTagged = 1;
      outcome.failures.clear();
      outcome.filesStopped = {"regen.txt"};
      AnswerBoxes(output, same("run-stopped-"), "OK", [&] { ShowRunEnd(real, inputs, outcome); });
    }
    QApplication::quit();
  });
  return QApplication::exec();
}
