#pragma once
// The window's way of showing a corpus run, over controls that record every call as a
// line of text and answer boxes as scripted, so tests can follow what the window would
// have shown.
#include <functional>
#include <string>
#include <vector>

#include "tagging/window_run_host.h"

namespace lexmora::test {

class FakeRunHost : public WindowRunHost {
 public:
  FakeRunHost() : WindowRunHost(controls_), controls_(*this) {}

  std::vector<std::string> log;
  std::vector<std::string> taggedLists;
  BoxAnswer questionAnswer = BoxAnswer::kYes;
  BoxAnswer informationAnswer = BoxAnswer::kOk;
  std::string date = "15.12.2026";
  bool cancel = false;
  // Called on every progress position, and whenever the run lets events in, to cancel
  // at a chosen moment.
  std::function<void(FakeRunHost&, int)> onProgress;
  std::function<void(FakeRunHost&)> onEvents;
  // Called before each piece of blocking work, which a window does off its thread.
  std::function<void(FakeRunHost&)> onBlocking;

  bool CancelRequested() override { return cancel; }
  void ProcessEvents() override {
    if (onEvents) onEvents(*this);
  }
  void RunBlocking(const std::function<void()>& work) override {
    if (onBlocking) onBlocking(*this);
    work();
  }
  void ClearCancel() override { cancel = false; }
  std::string ShortDate() override { return date; }
  void GroupsGivenUp(const std::string& why) override { log.push_back("groups given up: " + why); }

  // The log lines that begin with prefix.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log) {
      if (line.starts_with(prefix)) found.push_back(line);
    }
    return found;
  }

 private:
  class Controls : public RunControls {
   public:
    explicit Controls(FakeRunHost& host) : host_(host), log(host.log) {}
    void ShowError(const std::string& m) override { log.push_back("error: " + m); }
    BoxAnswer ShowInformation(const std::string& m) override {
      log.push_back("information: " + m);
      return host_.informationAnswer;
    }
    BoxAnswer AskQuestion(const std::string& m) override {
      log.push_back("question: " + m);
      return host_.questionAnswer;
    }
    BoxAnswer ShowPlain(const std::string& m) override {
      log.push_back("plain: " + m);
      return BoxAnswer::kOk;
    }
    void ShowFailure(const std::string& m) override { log.push_back("failure: " + m); }
    void SetRunButton(const std::string& caption, bool enabled) override {
      log.push_back("Button6: " + caption + (enabled ? "" : " (disabled)"));
    }
    void SetPreviewEnabled(bool enabled) override { log.push_back(enabled ? "Button24 on" : "Button24 off"); }
    void SetCancelEnabled(bool enabled) override { log.push_back(enabled ? "Button1 on" : "Button1 off"); }
    void ShowTarget(const std::string& text) override { log.push_back("Label16: " + text); }
    void SetProgressMaximum(int maximum) override { log.push_back("max " + std::to_string(maximum)); }
    void SetProgress(int position) override {
      log.push_back("progress " + std::to_string(position));
      if (host_.onProgress) host_.onProgress(host_, position);
    }
    void ClearTaggedLists() override { host_.taggedLists.clear(); }
    void AddTaggedList(const std::string& path) override { host_.taggedLists.push_back(path); }
    void OpenFolder(const std::string& folder) override { log.push_back("open " + folder); }
    void ShowDeletingLists(const std::string& folder) override { log.push_back("deleting " + folder); }

   private:
    FakeRunHost& host_;
    std::vector<std::string>& log;
  };
  Controls controls_;
};

}  // namespace lexmora::test
