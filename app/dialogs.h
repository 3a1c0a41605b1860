#pragma once
// Every message box and file dialog of the window, and the file manager it opens, go
// through this interface, so that tests can answer and record them; QtDialogs shows the
// real ones.
#include <optional>
#include <string>

#include "profiles/message_boxes.h"
#include "profiles/settings_commands.h"

namespace lexmora {

class Dialogs : public MessageBoxes {
 public:
  // An error that escaped a handler: an error box captioned with the application title.
  virtual void ShowFailure(const std::string& message) = 0;
  virtual std::optional<std::string> ChooseFileToSave(const FileDialog& dialog) = 0;
  virtual std::optional<std::string> ChooseFileToOpen(const FileDialog& dialog) = 0;
  // The folder browse dialog; nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& prompt) = 0;
  // Shows the folder in the system's file manager; does not wait.
  virtual void OpenFolder(const std::string& folder) = 0;
};

inline constexpr const char* kApplicationTitle = "Lexmora v1.3";

}  // namespace lexmora
