#pragma once
// Requests to stop that reach a process from outside while it works: Ctrl-C, and the
// end that a system or a scheduler asks for (a batch system's time limit or cancel,
// a closed terminal). A long run listens for them so that it can wind up: finish or end
// what it has in hand, and leave its records true.
#include <string>

namespace lexmora {

enum class StopRequest {
  kNone,
  kCancel,  // the first Ctrl-C: finish what is in hand, then stop
  kEndNow,  // a second Ctrl-C, or the end asked for: every program started is ended at once
};

// While one lives, Ctrl-C and the end signals (SIGTERM and SIGHUP on POSIX; Ctrl-Break
// and the console's closing on Windows) are taken by it instead of ending the process.
// An end request ends every running program through EndAllPrograms. Once the process
// has been asked to end now, one more such signal ends it as the system would, so that
// a winding-up that hangs can still be stopped. One at a time.
class StopListener {
 public:
  // The notice is written to standard error at once when the first Ctrl-C comes in,
  // before the work in hand is finished, so that whoever pressed it knows it was heard.
  explicit StopListener(std::string cancelNotice = {});
  ~StopListener();
  StopListener(const StopListener&) = delete;
  StopListener& operator=(const StopListener&) = delete;

  StopRequest Requested() const;
  // The exit status a program ended by the request has by custom: 128 + the signal's
  // number on POSIX (130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP); 130 for Ctrl-C
  // and 143 for every other end on Windows. 0 while nothing was requested.
  int ExitStatus() const;
  // What asked: "Ctrl-C", "SIGTERM", "SIGHUP", "Ctrl-Break", "the console's closing".
  const char* What() const;
};

// Ends every program that RunAndWatch started and still waits for, with everything each
// started, and from then on starts none: each RunAndWatch returns at once as a program
// that was ended (on POSIX a batch runs none of its further lines). For a process about to
// end. Safe to call from any thread, not from a signal handler.
void EndAllPrograms();
// Whether EndAllPrograms was called; and, for tests, lets programs start again.
bool AllProgramsEnded();
void StartProgramsAgain();

}  // namespace lexmora
