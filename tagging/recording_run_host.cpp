/*
 * Writes run events into the manifest and forwards them to the host that shows the run. The
 * manifest mostly comes first, so an exception from it keeps the event from being shown; failures
 * go the other way round. Tagging must start before its files are done, as their list paths are
 * built on the folder kept then.
 */
#include "recording_run_host.h"

#include "paths.h"

namespace lexmora {

void RecordingRunHost::TaskStarted(RunTask task, int files, const std::string& folder) {
  if (task == RunTask::kTagging) {
    listFolder_ = folder;
    manifest_.SetListFolder(folder);
  } else {
    manifest_.SetTextFolder(folder);
  }
  shown_.TaskStarted(task, files, folder);
}

void RecordingRunHost::FileDone(int index, const TaggingVerdict& verdict) {
  // The verdict's file name is joined to the list folder whether or not tagging succeeded.
  manifest_.FileDone(verdict, JoinPath(listFolder_, verdict.failure.file));
  shown_.FileDone(index, verdict);
}

void RecordingRunHost::ListRecombined(int index, const std::string& list, const std::string& text) {
  if (!text.empty()) manifest_.TextWritten(list, text);  // empty: only files in the corpus formats
  shown_.ListRecombined(index, list, text);
}

void RecordingRunHost::FormatWritten(int index, OutputFormat format, const std::string& list, const std::string& path) {
  manifest_.FormatWritten(list, format, path);
  shown_.FormatWritten(index, format, list, path);
}

void RecordingRunHost::FileFailed(RunTask task, int index, const FileFailure& failure) {
  shown_.FileFailed(task, index, failure);
  manifest_.FileFailed(failure);  // after it is told: a manifest that cannot be written ends the run
}

void RecordingRunHost::SourceGone(const std::string& file, bool removed) {
  manifest_.SourceGone(file);
  shown_.SourceGone(file, removed);
}

void RecordingRunHost::CharactersNotHeld(const CharacterLoss& loss) {
  // Losses from other tasks are shown but not recorded.
  if (loss.task == RunTask::kRecombining) manifest_.TextCharactersNotHeld(loss);
  shown_.CharactersNotHeld(loss);
}

void RecordingRunHost::RunEnded(const CorpusRunOutcome& outcome) {
  // Without an endWord function the manifest gets an empty word.
  manifest_.Ended(outcome, endWord_ ? endWord_(outcome) : "");
  shown_.RunEnded(outcome);
}

}  // namespace lexmora
