#include "qt_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

#include "platform/error.h"
#include "platform/folders.h"
#include "qt_text.h"

namespace lexmora {

void PlaceFrameInside(QWidget& window, const QRect& available, const QMargins& frame) {
  // The widget hears of a frame that the window manager put on only some events later;
  // until then its pos() is the inner area's, and a move() by it would leave the title bar
  // above the screen. So the window is placed by its inner area, through the window
  // system's window where the widget believes it stands there already.
  QWindow* handle = window.isVisible() ? window.windowHandle() : nullptr;
  const QPoint corner = handle != nullptr ? handle->framePosition() : window.pos();
  const QSize outer = window.size().grownBy(frame);
  const int left = std::clamp(corner.x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
  const int top = std::clamp(corner.y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
  const QRect inner(QPoint(left + frame.left(), top + frame.top()), window.size());
  window.setGeometry(inner);
  if (handle != nullptr && handle->geometry() != inner) handle->setGeometry(inner);
}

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

// The window manager writes a box's title in its own font, beside its icon and its
// buttons; a box sized to a short message is narrower than that, and its title is cut
// ("L... 3"). The row of buttons spans the box, so its least width widens the box (the
// box sets its own size each time it is shown, so the box itself cannot be given one).
// The room beside the title holds an icon and three buttons of a usual title bar.
constexpr int kTitleBarRoom = 160;

void MakeRoomForTitle(QMessageBox& box) {
  QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
  titleFont.setBold(true);
  const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
  auto* buttons = box.findChild<QDialogButtonBox*>();
  if (buttons == nullptr || box.layout() == nullptr) return;
  const QMargins margins = box.layout()->contentsMargins();
  buttons->setMinimumWidth(needed - margins.left() - margins.right());
}

// Where a dialog of the owner may go: the available area of the screen it opens on (the
// owner's, QT_SCALE_FACTOR included), and the frame the window manager puts around it,
// taken to be the owner's own.
struct ScreenRoom {
  QRect available;
  QMargins frame;
  QSize Inside() const { return available.size().shrunkBy(frame); }
};

ScreenRoom RoomOnScreen(const QWidget* owner) {
  const QWidget* window = owner != nullptr ? owner->window() : nullptr;
  const QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  const QMargins frame = window != nullptr && window->windowHandle() != nullptr ? window->windowHandle()->frameMargins()
                                                                                : QMargins();
  return {screen->availableGeometry(), frame};
}

// Moves a window that is being shown into the available area, frame included, where the
// platform's placing (centred on its owner) left a part of it outside.
void MoveOntoScreen(QWidget& window, const ScreenRoom& room) { PlaceFrameInside(window, room.available, room.frame); }

class KeepOnScreen : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && window != nullptr) MoveOntoScreen(*window, RoomOnScreen(window->parentWidget()));
    return QObject::eventFilter(watched, event);
  }
};

// A box sizes itself to its message each time it is shown: wider than a small screen for
// a long unbroken path, taller for many lines. Then the message scrolls in the room left,
// and the box stays on the screen with its buttons in reach.
class ScreenBoundBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const ScreenRoom room = RoomOnScreen(parentWidget());
    const QSize inside = room.Inside();
    // What the message needs, which may be more than the box where the platform capped its
    // width (Windows does, at a share of the screen, and cuts off the rest).
    const QSize needed = layout() != nullptr ? size().expandedTo(layout()->minimumSize()) : size();
    if ((needed.width() > inside.width() || needed.height() > inside.height() || needed != size()) &&
        scroller_ == nullptr) {
      ScrollMessage(inside, needed);
    }
    MoveOntoScreen(*this, room);
  }
  // The box sizes itself to its label again at each layout request (as the window system
  // shows it), and would shrink to nothing around the label moved into the scroller:
  // the size it was given stays.
  bool event(QEvent* event) override {
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::LayoutRequest && scrolledSize_.isValid()) {
      // The scroll bars take room of their own, which the layout knows only now.
      scrolledSize_ = scrolledSize_.expandedTo(layout()->minimumSize()).boundedTo(inside_);
      setFixedSize(scrolledSize_);
    }
    return handled;
  }

 private:
  void ScrollMessage(const QSize& inside, const QSize& needed) {
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (label == nullptr || grid == nullptr) return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    const QSize over = (needed - inside).expandedTo(QSize(0, 0));
    const QSize wanted = label->size().expandedTo(label->minimumSizeHint());
    grid->removeWidget(label);
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(label);
    grid->addWidget(scroller_, row, column, rows, columns);
    scroller_->setMinimumSize(std::max(60, wanted.width() - over.width()), std::max(40, wanted.height() - over.height()));
    inside_ = inside;
    scrolledSize_ = needed.boundedTo(inside);
    setFixedSize(scrolledSize_);
  }

  QScrollArea* scroller_ = nullptr;
  QSize scrolledSize_;
  QSize inside_;  // the room on the screen
};

// A box with OK reports kOk only when OK was pressed; Escape or the title bar give
// kClosed. A Yes/No box behaves as the platform's: Escape and the title bar answer No.
BoxAnswer Show(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const std::string& message,
               bool question = false) {
  ScreenBoundBox box(icon, caption, FromUtf8(message), QMessageBox::NoButton, owner);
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
  MakeRoomForTitle(box);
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

// Qt's own file dialog opens small, and its detail view gives each column a width made
// for short English texts, which cuts long names and German sizes, types and dates.
// Room for them: every column as wide as its heading and its widest entry, the view
// scrolling sideways when they do not fit. (A stretched last column would be cut again
// by a long name.) The platform's native dialog sizes itself.
// On a small screen the dialog takes what room there is, so that its buttons stay in reach.
void FitColumns(QFileDialog& dialog) {
  const QSize room = RoomOnScreen(dialog.parentWidget()).Inside();
  dialog.resize(QSize(std::max(dialog.width(), 760), std::max(dialog.height(), 460)).boundedTo(room));
  dialog.installEventFilter(new KeepOnScreen(&dialog));
  auto* view = dialog.findChild<QTreeView*>("treeView");
  if (view == nullptr) return;
  view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view->header()->setStretchLastSection(false);
}

// At the computer's top level nothing is chosen yet, and Qt's dialog would answer its
// button with a box saying the folder cannot be found: there the button does nothing.
class FolderDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return;
    QFileDialog::accept();
  }
};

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
  FitColumns(chooser);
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
  // A full path opens the dialog in its folder with it chosen (the template in use).
  if (!dialog.fileName.empty()) chooser.selectFile(FromUtf8(dialog.fileName));
  FitColumns(chooser);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return ToUtf8(NativePathOf(chooser.selectedFiles().front()));
}

// A folder to take, never one to make: Qt's own dialog on every system (the native
// ones offer a button for a new folder that cannot be taken away), folders only, read
// only, and its new-folder button hidden. It opens on the computer's top level (the
// drives on Windows, "/" elsewhere) with nothing chosen, not in the current folder.
std::optional<std::string> QtDialogs::ChooseFolder(const std::string& prompt) {
  FolderDialog chooser(owner_, FromUtf8(prompt));
  chooser.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
  chooser.setFileMode(QFileDialog::Directory);
  chooser.setDirectory(QString());
  if (auto* newFolder = chooser.findChild<QToolButton*>("newFolderButton")) newFolder->hide();
  FitColumns(chooser);
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  const QString folder = chooser.selectedFiles().front();
  if (folder.isEmpty()) return std::nullopt;
  return ToUtf8(NativePathOf(QFileInfo(folder).absoluteFilePath()));
}

void QtDialogs::OpenFolder(const std::string& folder) { lexmora::OpenFolder(PathFromUtf8(folder)); }

}  // namespace lexmora
