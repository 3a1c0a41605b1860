#pragma once
// Dialogs answered from a script: every box and dialog is recorded, and answered with
// the next scripted answer (OK, or "cancelled" for file dialogs, when none is left).
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"

namespace lexmora::test {

class ScriptedDialogs : public Dialogs {
 public:
  std::vector<std::string> shown;
  std::deque<BoxAnswer> answers;
  std::deque<std::optional<std::string>> chosen;  // for file and folder dialogs

  void ShowError(const std::string& m) override { Box("error: " + m); }
  BoxAnswer ShowInformation(const std::string& m) override { return Box("information: " + m); }
  BoxAnswer AskQuestion(const std::string& m) override { return Box("question: " + m); }
  BoxAnswer ShowPlain(const std::string& m) override { return Box("plain: " + m); }
  void ShowFailure(const std::string& m) override { Box("failure: " + m); }
  std::optional<std::string> ChooseFileToSave(const FileDialog& d) override { return Choose("save: " + d.title); }
  std::optional<std::string> ChooseFileToOpen(const FileDialog& d) override { return Choose("open: " + d.title); }
  std::optional<std::string> ChooseFolder(const std::string& prompt) override { return Choose("folder: " + prompt); }

 private:
  BoxAnswer Box(const std::string& line) {
    shown.push_back(line);
    if (answers.empty()) return BoxAnswer::kOk;
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::string> Choose(const std::string& line) {
    shown.push_back(line);
    if (chosen.empty()) return std::nullopt;
    auto file = chosen.front();
    chosen.pop_front();
    return file;
  }
};

}  // namespace lexmora::test
