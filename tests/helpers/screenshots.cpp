// Saves a PNG of every visible page of the window, of its file and folder dialogs and of
// two of its message boxes:
// screenshots OUTPUT_FOLDER [PROGRAM_FOLDER [--run]]
// With --run it then tags and recombines the current folder into itself, as a user does
// with "= source directory", and saves the pages that show the run's result.
//
// The pages show the tag table with a row selected, once with the focus in the table
// and once elsewhere, so that a selection nobody can see shows in the pictures.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "application_setup.h"
#include "platform/process.h"
#include "qt_dialogs.h"
#include "scripted_dialogs.h"
#include "tform1.h"

namespace {

// Message boxes answered from the script, file and folder dialogs the real ones.
class RealFileDialogs : public lexmora::test::ScriptedDialogs {
 public:
  explicit RealFileDialogs(lexmora::QtDialogs& real) : real_(real) {}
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

// Once the next file dialog is open and has read its folder, saves its picture and
// cancels it.
void SaveWhenDialogOpens(const QString& file, int triesLeft = 300) {
  QTimer::singleShot(10, qApp, [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (triesLeft > 0) SaveWhenDialogOpens(file, triesLeft - 1);
      return;
    }
    QTimer::singleShot(700, dialog, [=] {
      dialog->grab().save(file);
      dialog->reject();
    });
  });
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
    // As during a run: every command button of the page greyed but Cancel.
    QList<QPushButton*> buttons = form.TabSheet7->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) button->setEnabled(button == form.Button1);
    form.Button6->setText("Please wait... (Task 1/2)");
    savePage(lexmora::TForm1::kOptionsPage, "options-running", form.Button1);
    for (QPushButton* button : buttons) button->setEnabled(button != form.Button1);
    form.Button6->setText(lexmora::kRunCaption);

    saveDialog("folder", [&] { form.Button4->click(); });
    // Two message boxes as the program shows them, saved and closed once open.
    auto saveBox = [&](const QString& name, const std::function<void()>& open) {
      QTimer::singleShot(700, [=] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          box->grab().save(output + "/box-" + name + ".png");
          box->close();
        }
      });
      open();
    };
    saveBox("plain", [&] { real.ShowPlain("No settings to save."); });
    saveBox("question", [&] {
      real.AskQuestion("Tagging and recombining could take several minutes. Do you really want to proceed?");
    });
    form.PageControl1->setCurrentIndex(lexmora::TForm1::kOptionsPage);
    // Windows shows its own file dialogs: no widgets of ours to picture.
    if (QGuiApplication::platformName() != "windows") {
      saveDialog("open-profile", [&] { form.Button22->click(); });
      saveDialog("save-profile", [&] { form.Button23->click(); });
      // The tagger's dialog as its button opens it; the button itself would save the
      // settings after the dialog.
      saveDialog("tagger", [&] {
        real.ChooseFileToOpen({"Datei wählen...", "", lexmora::ExecutableFilter(), lexmora::TaggerDefaultExtension()});
      });
    }
    if (run) {
      form.Button5->click();  // "= source directory"
      dialogs.answers = {lexmora::BoxAnswer::kYes};
      form.Button6->click();
      savePage(lexmora::TForm1::kListsPage, "lists-after-run");
      savePage(lexmora::TForm1::kOptionsPage, "options-after-run", form.Button6);
      for (const std::string& line : dialogs.shown) std::printf("%s\n", line.c_str());
    }
    QApplication::quit();
  });
  return QApplication::exec();
}
