#pragma once
// A corpus-run host that records every call as a line of text and answers boxes as
// scripted, so tests can follow what a window would have shown.
#include <functional>
#include <string>
#include <vector>

#include "tagging/corpus_run_host.h"

namespace lexmora::test {

class FakeRunHost : public CorpusRunHost {
 public:
  std::vector<std::string> log;
  BoxAnswer questionAnswer = BoxAnswer::kYes;
  BoxAnswer informationAnswer = BoxAnswer::kOk;
  std::string date = "15.12.2026";
  bool cancel = false;
  // Called on every progress position, to cancel at a chosen moment.
  std::function<void(FakeRunHost&, int)> onProgress;

  void ShowError(const std::string& m) override { log.push_back("error: " + m); }
  BoxAnswer ShowInformation(const std::string& m) override {
    log.push_back("information: " + m);
    return informationAnswer;
  }
  BoxAnswer AskQuestion(const std::string& m) override {
    log.push_back("question: " + m);
    return questionAnswer;
  }
  BoxAnswer ShowPlain(const std::string& m) override {
    log.push_back("plain: " + m);
    return BoxAnswer::kOk;
  }
  void ReportFailure(const std::string& m) override { log.push_back("failure: " + m); }
  void ReportMissingOutput(const std::string& file, const std::string& m) override {
    log.push_back("missing " + file + ": " + m);
  }
  void SetRunButton(const std::string& caption, bool enabled) override {
    log.push_back("Button6: " + caption + (enabled ? "" : " (disabled)"));
  }
  void SetPreviewEnabled(bool enabled) override { log.push_back(enabled ? "Button24 on" : "Button24 off"); }
  void SetCancelEnabled(bool enabled) override { log.push_back(enabled ? "Button1 on" : "Button1 off"); }
  void ShowTarget(const std::string& text) override { log.push_back("Label16: " + text); }
  void SetProgressMaximum(int maximum) override { log.push_back("max " + std::to_string(maximum)); }
  void SetProgress(int position) override {
    log.push_back("progress " + std::to_string(position));
    if (onProgress) onProgress(*this, position);
  }
  void ClearTaggedLists() override { taggedLists.clear(); }
  void AddTaggedList(const std::string& path) override { taggedLists.push_back(path); }
  void ProcessEvents() override {}
  bool CancelRequested() override { return cancel; }
  void ClearCancel() override { cancel = false; }
  void OpenFolder(const std::string& folder) override { log.push_back("open " + folder); }
  std::string ShortDate() override { return date; }

  std::vector<std::string> taggedLists;

  // The log lines that begin with prefix.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }
};

}  // namespace lexmora::test
