#pragma once
#include <QWidget>

#include "dialogs.h"

namespace lexmora {

// Moves a top-level window so that its frame (frame: the room the window manager's frame
// takes around it) lies inside available, as far as its size lets it; a window already
// inside stays where it is. The frame's corner is taken from the window system, which
// knows of a frame the window manager has just put on before the widget's pos() does.
void PlaceFrameInside(QWidget& window, const QRect& available, const QMargins& frame);

// The real boxes and dialogs, German captions and buttons as the platform shows them.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  void ShowError(const std::string& message) override;
  BoxAnswer ShowInformation(const std::string& message) override;
  BoxAnswer AskQuestion(const std::string& message) override;
  BoxAnswer ShowPlain(const std::string& message) override;
  void ShowFailure(const std::string& message) override;
  std::optional<std::string> ChooseFileToSave(const FileDialog& dialog) override;
  std::optional<std::string> ChooseFileToOpen(const FileDialog& dialog) override;
  std::optional<std::string> ChooseFolder(const std::string& prompt) override;
  void OpenFolder(const std::string& folder) override;

 private:
  QWidget* owner_;
};

}  // namespace lexmora
