#pragma once
// Our own drive box, folder list and file list: the drive box lists the system's drives
// (DriveRoots), the folder list shows the path of its folder and its sub-folders and opens
// one on double click or Enter (making it the process's current folder), and the file
// list shows the "*.txt" files of that folder; a path label shows a folder's path.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <string>
#include <vector>

namespace lexmora {

class DriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveComboBox(QWidget* parent);
  // Shows the drive that holds the folder.
  void ShowDriveOf(const QString& folder);

 signals:
  void DriveChosen(const QString& root);
};

class DirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit DirectoryListBox(QWidget* parent);
  QString Directory() const { return directory_; }
  // Makes the folder the list's folder and the process's current folder.
  void SetDirectory(const QString& folder);
  // Reads the sub-folders again.
  void Refresh();

 signals:
  void DirectoryChanged();  // DirectoryListBox1Change

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OpenItem(QListWidgetItem* item);

  QString directory_;
};

// A file name as a list shows it: valid UTF-8 as it is, other bytes (a Windows-1252 name
// on a UTF-8 system) read as the ANSI code page, the encoding such names come from.
QString ShownFileName(const std::string& name);

// Each entry keeps its file's name as the system gave it (ListSourceFiles: the system's
// bytes on POSIX, which need not be UTF-8; UTF-8 on Windows), which is what the core
// opens; it shows the name readably (ShownFileName).
class FileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent);
  QString Directory() const { return directory_; }
  void SetDirectory(const QString& folder);
  // The files' names as the system gave them, in the list's order.
  std::vector<std::string> Names() const;
  // The selected file's name as the system gave it; empty when none is selected.
  std::string CurrentName() const;

 private:
  QString directory_;
};

// A label that shows a folder's path on one line, sized to its text but never past its
// parent's right edge: a path too long for that room is cut in the middle
// ("/home/…/corpus") and shown whole as the tooltip. text() stays the whole path, as the
// commands read it (the source folder is Label9's caption).
class PathLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Hides QLabel::setText, so that the label sizes itself and sets its tooltip: give it
  // its text through a PathLabel, never through a QLabel.
  void setText(const QString& text);
  // What the label shows: the text, cut in the middle where it does not fit.
  QString ShownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateToolTip();
};

}  // namespace lexmora
