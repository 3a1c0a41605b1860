/*
 * Fills the drive, folder and file lists from the disk and turns clicks and keys into folder
 * changes. A folder or file row carries the path or name to act on in its item data, so indents,
 * brackets and readable spelling stay out of file access. Opening a row runs SetDirectory, which
 * refills the list, and only then emits DirectoryChanged; SetDirectory called from outside emits
 * nothing. The path label fits itself to its parent when its text is set.
 */
#include "folder_widgets.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>

#include "platform/drives.h"
#include "qt_text.h"
#include "tagging/source_files.h"

namespace lexmora {
namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole;  // a file's name as the system gave it
// Room kept free between a path label and its parent's right edge.
constexpr int kPathLabelMargin = 8;
}

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  for (const std::string& root : DriveRoots()) addItem(FromUtf8(root));
  // activated comes only from the user's choice, so ShowDriveOf can move the selection without
  // emitting DriveChosen.
  connect(this, &QComboBox::activated, this, [this](int index) { emit DriveChosen(itemText(index)); });
}

void DriveComboBox::ShowDriveOf(const QString& nativeFolder) {
  // Compared in Qt's form: drive roots come as "C:\\", folders may come either way.
  const QString folder = QDir::fromNativeSeparators(nativeFolder);
  // The longest matching root wins: "/media/usb/texts" lies under both "/" and "/media/usb", and
  // the second is shown. The slash added to a root keeps "/media/usb" from holding "/media/usb2".
  // Without a match this stays -1 and the box shows no drive.
  int best = -1;
  for (int i = 0; i < count(); ++i) {
    const QString root = QDir::fromNativeSeparators(itemText(i));
    const bool holds = folder == root || folder.startsWith(root.endsWith('/') ? root : root + '/');
    if (holds && (best < 0 || root.size() > itemText(best).size())) best = i;
  }
  setCurrentIndex(best);
}

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryListBox::OpenItem);
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() != nullptr) {
    OpenItem(currentItem());
    return;
  }
  QListWidget::keyPressEvent(event);
}

void DirectoryListBox::OpenItem(QListWidgetItem* item) {
  // The path is copied out first: SetDirectory refills the list and so deletes the item, which
  // must not be used afterwards.
  SetDirectory(item->data(kPathRole).toString());
  emit DirectoryChanged();
}

// The folder is kept in the system's own form, as the core takes it.
void DirectoryListBox::SetDirectory(const QString& folder) {
  // A relative folder is resolved against the current folder, so this has to come before
  // setCurrent changes that.
  directory_ = NativePathOf(QDir::cleanPath(QDir(folder).absolutePath()));
  QDir::setCurrent(directory_);
  Refresh();
}

void DirectoryListBox::Refresh() {
  clear();
  // The path: each folder from the root down, indented by its depth.
  QStringList chain;
  for (QDir dir(directory_);; ) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  int depth = 0;
  // For /home/u the rows are "/", "home" and "[u]", indented by 0, 2 and 4 spaces; depth ends at
  // 3, so the sub-folders stand at 6.
  for (const QString& path : chain) {
    const QString name = QDir(path).isRoot() ? NativePathOf(path) : QDir(path).dirName();
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + (depth + 1 == chain.size() ? "[" + name + "]" : name), this);
    item->setData(kPathRole, NativePathOf(path));
    ++depth;
  }
  const QStringList subFolders =
      QDir(directory_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& sub : subFolders) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + sub, this);
    item->setData(kPathRole, NativePathOf(QDir(directory_).filePath(sub)));
  }
  setCurrentRow(static_cast<int>(chain.size()) - 1);
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

QString ShownFileName(const std::string& name) { return FromUtf8(ReadableName(name)); }

void FileListBox::SetDirectory(const QString& folder) {
  directory_ = folder;
  clear();
  for (const std::string& name : ListSourceFiles(ToUtf8(folder))) {
    auto* item = new QListWidgetItem(ShownFileName(name), this);
    // Kept as bytes: a name that is not UTF-8 would not survive the way through a QString and
    // back.
    item->setData(kNameRole, QByteArray::fromStdString(name));
  }
}

std::vector<std::string> FileListBox::Names() const {
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(count()));
  for (int i = 0; i < count(); ++i) names.push_back(item(i)->data(kNameRole).toByteArray().toStdString());
  return names;
}

std::string FileListBox::CurrentName() const {
  return currentItem() == nullptr ? std::string() : currentItem()->data(kNameRole).toByteArray().toStdString();
}

void PathLabel::setText(const QString& text) {
  setTextFormat(Qt::PlainText);  // a folder named "<b>x</b>" is measured as it is painted
  QLabel::setText(text);
  adjustSize();
  UpdateToolTip();
}

QString PathLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

// As wide as the text, but no wider than the room up to the parent's right edge.
QSize PathLabel::sizeHint() const {
  QSize size = QLabel::sizeHint();
  if (parentWidget() != nullptr) {
    // In a parent 300 wide, a label at x 100 has room for 192: a text needing 250 gets 192, one
    // needing 120 keeps 120. Past the edge the width is 0, never negative.
    const int room = parentWidget()->width() - x() - kPathLabelMargin;
    size.setWidth(std::max(std::min(size.width(), room), 0));
  }
  return size;
}

// A least width of 0 lets a layout make the label narrower than its text, which is then cut.
QSize PathLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

void PathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

void PathLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

void PathLabel::UpdateToolTip() { setToolTip(ShownText() == text() ? QString() : text()); }

}  // namespace lexmora
