#pragma once
// A run kept in its manifest as it goes: every event is recorded and passed on to the
// host that shows the run (the window, the command line), so both keep the same record
// and a stopped run of either can be resumed.
#include <functional>
#include <string>

#include "corpus_run_host.h"
#include "run_manifest.h"

namespace lexmora {

class RecordingRunHost : public CorpusRunHost {
 public:
  // endWord: how the manifest names the run's end when not by the outcome ("terminated").
  RecordingRunHost(CorpusRunHost& shown, RunManifest& manifest,
                   std::function<std::string(const CorpusRunOutcome&)> endWord = nullptr)
      : shown_(shown), manifest_(manifest), endWord_(std::move(endWord)) {}

  void ShowError(const std::string& m) override { shown_.ShowError(m); }
  BoxAnswer ShowInformation(const std::string& m) override { return shown_.ShowInformation(m); }
  BoxAnswer AskQuestion(const std::string& m) override { return shown_.AskQuestion(m); }
  BoxAnswer ShowPlain(const std::string& m) override { return shown_.ShowPlain(m); }

  void RunStarted(const CorpusRunInputs& inputs) override { shown_.RunStarted(inputs); }
  void TaskStarted(RunTask task, int files, const std::string& folder) override;
  void FileDone(int index, const TaggingVerdict& verdict) override;
  void FileSkipped(int index, const std::string& list) override { shown_.FileSkipped(index, list); }
  void FileTagged(int index, const std::string& list) override { shown_.FileTagged(index, list); }
  void ListRecombined(int index, const std::string& list, const std::string& text) override;
  void FormatWritten(int index, OutputFormat format, const std::string& list, const std::string& path) override;
  void FileFailed(RunTask task, int index, const FileFailure& failure) override;
  void SourceGone(const std::string& file, bool removed) override;
  void GroupsGivenUp(const std::string& why) override { shown_.GroupsGivenUp(why); }
  void CharactersNotHeld(const CharacterLoss& loss) override;
  void TagsLeftOut(const UnknownTags& unknown) override { shown_.TagsLeftOut(unknown); }
  void ListsBeingDeleted(const std::string& folder) override { shown_.ListsBeingDeleted(folder); }
  void RunEnded(const CorpusRunOutcome& outcome) override;

  void ProcessEvents() override { shown_.ProcessEvents(); }
  void RunBlocking(const std::function<void()>& work) override { shown_.RunBlocking(work); }
  bool CancelRequested() override { return shown_.CancelRequested(); }
  bool EndNowRequested() override { return shown_.EndNowRequested(); }
  void ClearCancel() override { shown_.ClearCancel(); }
  std::string ShortDate() override { return shown_.ShortDate(); }
  std::string CheckFailedWords(RunCheck check, const CorpusRunInputs& inputs) override {
    return shown_.CheckFailedWords(check, inputs);
  }

 private:
  CorpusRunHost& shown_;
  RunManifest& manifest_;
  std::function<std::string(const CorpusRunOutcome&)> endWord_;
  std::string listFolder_;
};

}  // namespace lexmora
