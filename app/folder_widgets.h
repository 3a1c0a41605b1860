#pragma once
// Our own drive box, folder list and file list: the drive box lists the fixed local
// drives, the folder list shows the path of its folder and its sub-folders and opens
// one on double click or Enter (making it the process's current folder), and the file
// list shows the "*.txt" files of that folder.
#include <QComboBox>
#include <QListWidget>
#include <QString>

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

class FileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit FileListBox(QWidget* parent);
  QString Directory() const { return directory_; }
  void SetDirectory(const QString& folder);
  QStringList Names() const;

 private:
  QString directory_;
};

}  // namespace lexmora
