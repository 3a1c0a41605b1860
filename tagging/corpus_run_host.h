#pragma once
// What a corpus run tells its host, and the few services it needs of it. The run reports
// what happens (a task starts, a file was tagged, a file failed and why, a list was
// recombined, the run ended and how); each host decides how to show it: the window as
// its captions, buttons and boxes (WindowRunHost), the command line as progress and a
// summary.
#include <functional>
#include <string>

#include "profiles/message_boxes.h"
#include "format_outputs.h"
#include "tag_file.h"
#include "transfer/tag_tally.h"

namespace lexmora {

struct CorpusRunInputs;
struct CorpusRunOutcome;

enum class RunTask { kTagging = 1, kRecombining = 2 };

// A check before the run that failed: nothing was written.
enum class RunCheck {
  kTaggerNotFound,        // the tagger path names no file
  kTargetMissing,         // the target folder is not there
  kSourceWouldBeReplaced  // lists straight into the target, which is the source folder
};

// Characters of one file that an encoding could not hold and that were written as "?":
// in the copy given to the tagger (Task 1) or in the recombined text (Task 2). Or, when
// malformed, bytes of a source text that formed no character of its encoding (a lone
// surrogate, an odd last byte of UTF-16) and were given to the tagger as U+FFFD ("?"
// for an ANSI tagger).
struct CharacterLoss {
  std::string file;
  RunTask task = RunTask::kTagging;
  std::size_t count = 0;
  TextEncoding encoding = TextEncoding::Ansi;  // the one that could not hold them (or the source's)
  bool malformed = false;
};

// A file's list held tokens whose tags no row of the table has: its text has nothing of
// them (the corpus formats write them as they stand).
struct UnknownTags {
  std::string file;
  TagTally tags;  // UTF-8
};

class CorpusRunHost : public MessageBoxes {
 public:
  // The checks passed and the run starts (nothing is written before this).
  virtual void RunStarted(const CorpusRunInputs& inputs) = 0;
  // A task starts with this many files, writing into folder.
  virtual void TaskStarted(RunTask task, int files, const std::string& folder) = 0;
  // Task 1 is done with file number index (from 0), whatever came of it: before
  // FileTagged or FileFailed, with what was found of the source and the tagger's run.
  virtual void FileDone(int /*index*/, const TaggingVerdict& /*verdict*/) {}
  // File number index of Task 1 stands from an earlier run and is not tagged again.
  virtual void FileSkipped(int /*index*/, const std::string& /*list*/) {}
  // File number index (from 0) of the task is done: its list, or its text.
  virtual void FileTagged(int index, const std::string& list) = 0;
  virtual void ListRecombined(int index, const std::string& list, const std::string& text) = 0;
  // The list's file in a corpus format was written.
  virtual void FormatWritten(int /*index*/, OutputFormat /*format*/, const std::string& /*list*/,
                             const std::string& /*path*/) {}
  // File number index of the task failed; the run goes on with the next.
  virtual void FileFailed(RunTask task, int index, const FileFailure& failure) = 0;
  // The list, text and corpus-format files of a file whose source is gone were removed
  // (removed false: some of them could not be).
  virtual void SourceGone(const std::string& /*file*/, bool /*removed*/) {}
  // Texts are tagged one a call from now on, although the run asked for groups: why.
  virtual void GroupsGivenUp(const std::string& /*why*/) {}
  // Some of the file's characters could not be held (they are never dropped unsaid).
  virtual void CharactersNotHeld(const CharacterLoss& loss) = 0;
  // A list was recombined although some of its tags are not in the table (most of them
  // not: the file failed instead, unless the run allows it).
  virtual void TagsLeftOut(const UnknownTags& /*unknown*/) {}
  // The dated folder of tagged lists is being deleted at the run's end (RunBlocking).
  virtual void ListsBeingDeleted(const std::string& /*folder*/) {}
  // The run is over: done, cancelled, or ended by an error of the run itself.
  virtual void RunEnded(const CorpusRunOutcome& outcome) = 0;

  // Dispatches the events that are waiting (a click on Cancel among them).
  virtual void ProcessEvents() {}
  // Runs blocking work (waiting for a tagger) to its end; a window keeps repainting
  // and taking clicks meanwhile.
  virtual void RunBlocking(const std::function<void()>& work) { work(); }
  // A cancel finishes the files in hand; a request to end now has ended their taggers
  // (what they were doing is neither tagged nor failed). Ending now implies a cancel.
  virtual bool CancelRequested() = 0;
  virtual bool EndNowRequested() { return false; }
  virtual void ClearCancel() {}
  // Today's date, from which the dated folders are named: the user's short date, as the
  // window always named them; the command line gives the ISO date, which sorts.
  virtual std::string ShortDate();
  // The words for a check that failed, shown as an error: the window's unless the host
  // names things its own way.
  virtual std::string CheckFailedWords(RunCheck check, const CorpusRunInputs& inputs);
};

}  // namespace lexmora
