#pragma once
// Dialogs answered from a script: boxes as RecordedBoxes answers them; file and folder
// dialogs are noted too and take the next of `chosen` ("cancelled" when none is left);
// a folder shown in the file manager is noted, never opened.
#include <deque>
#include <optional>
#include <string>

#include "dialogs.h"
#include "recorded_boxes.h"

namespace lexmora::test {

class ScriptedDialogs : public RecordedBoxes<Dialogs> {
 public:
  std::deque<std::optional<std::string>> chosen;  // for file and folder dialogs

  void ShowFailure(const std::string& m) override { shown.push_back("failure: " + m); }
  std::optional<std::string> ChooseFileToSave(const FileDialog& d) override { return Choose("save: " + d.title); }
  std::optional<std::string> ChooseFileToOpen(const FileDialog& d) override { return Choose("open: " + d.title); }
  std::optional<std::string> ChooseFolder(const std::string& prompt) override { return Choose("folder: " + prompt); }
  void OpenFolder(const std::string& folder) override { shown.push_back("file manager: " + folder); }

 private:
  std::optional<std::string> Choose(const std::string& line) {
    shown.push_back(line);
    if (chosen.empty()) return std::nullopt;
    auto file = chosen.front();
    chosen.pop_front();
    return file;
  }
};

}  // namespace lexmora::test
