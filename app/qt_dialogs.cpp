#include "qt_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "qt_text.h"

namespace lexmora {
namespace {

// Notes a box closed without an answer: by Escape or by its title bar. Qt counts both
// as a click on a box's only button, so an OK box would report OK.
class DismissalWatch : public QObject {
 public:
  bool dismissed = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close ||
        (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)) {
      dismissed = true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// A box with OK reports kOk only when OK was pressed; Escape or the title bar give
// kClosed. A Yes/No box behaves as the platform's: Escape and the title bar answer No.
BoxAnswer Show(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const std::string& message,
               bool question = false) {
  QMessageBox box(icon, caption, FromUtf8(message), QMessageBox::NoButton, owner);
  QPushButton* ok = nullptr;
  QPushButton* yes = nullptr;
  QPushButton* no = nullptr;
  if (question) {
    yes = box.addButton("Ja", QMessageBox::YesRole);
    no = box.addButton("Nein", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
  } else {
    ok = box.addButton("OK", QMessageBox::AcceptRole);
  }
  DismissalWatch watch;
  box.installEventFilter(&watch);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (clicked == yes && yes != nullptr) return BoxAnswer::kYes;
  if (clicked == no && no != nullptr) return BoxAnswer::kNo;
  if (clicked == ok && ok != nullptr && !watch.dismissed) return BoxAnswer::kOk;
  return BoxAnswer::kClosed;
}

// "Profile|*.dat" as Qt writes a filter: "Profile (*.dat)".
QString QtFilter(const std::string& filter) {
  const QString text = FromUtf8(filter);
  const qsizetype bar = text.indexOf('|');
  return bar < 0 ? text : text.left(bar) + " (" + text.mid(bar + 1) + ")";
}

}  // namespace

void QtDialogs::ShowError(const std::string& message) {
  Show(owner_, QMessageBox::Critical, "Fehler", message);
}
BoxAnswer QtDialogs::ShowInformation(const std::string& message) {
  return Show(owner_, QMessageBox::Information, "Informationen", message);
}
BoxAnswer QtDialogs::AskQuestion(const std::string& message) {
  return Show(owner_, QMessageBox::Question, "Bestätigen", message, true);
}
BoxAnswer QtDialogs::ShowPlain(const std::string& message) {
  return Show(owner_, QMessageBox::NoIcon, kApplicationTitle, message);
}
void QtDialogs::ShowFailure(const std::string& message) {
  Show(owner_, QMessageBox::Critical, kApplicationTitle, message);
}

std::optional<std::string> QtDialogs::ChooseFileToSave(const FileDialog& dialog) {
  QFileDialog chooser(owner_, FromUtf8(dialog.title), FromUtf8(dialog.fileName), QtFilter(dialog.filter));
  chooser.setAcceptMode(QFileDialog::AcceptSave);
  chooser.setOption(QFileDialog::DontConfirmOverwrite);
  QString extension = FromUtf8(dialog.defaultExtension);
  if (extension.startsWith("*")) extension.remove(0, 1);
  if (extension.startsWith(".")) extension.remove(0, 1);
  chooser.setDefaultSuffix(extension);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return ToUtf8(NativePathOf(chooser.selectedFiles().front()));
}

std::optional<std::string> QtDialogs::ChooseFileToOpen(const FileDialog& dialog) {
  QFileDialog chooser(owner_, FromUtf8(dialog.title), QString(), QtFilter(dialog.filter));
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setFileMode(QFileDialog::AnyFile);  // a typed name of a missing file is taken too
  QString extension = FromUtf8(dialog.defaultExtension);
  if (extension.startsWith(".")) extension.remove(0, 1);
  chooser.setDefaultSuffix(extension);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return ToUtf8(NativePathOf(chooser.selectedFiles().front()));
}

std::optional<std::string> QtDialogs::ChooseFolder(const std::string& prompt) {
  const QString folder = QFileDialog::getExistingDirectory(owner_, FromUtf8(prompt), QString(),
                                                           QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return ToUtf8(NativePathOf(QFileInfo(folder).absoluteFilePath()));
}

}  // namespace lexmora
