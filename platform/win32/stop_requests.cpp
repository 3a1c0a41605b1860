#include "../stop_requests.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>

namespace lexmora {
namespace {

std::atomic<StopRequest> requested{StopRequest::kNone};
std::atomic<DWORD> askingEvent{CTRL_C_EVENT};
std::atomic<bool> listening{false};
std::string cancelNotice;

// The system calls this on a thread of its own, where locks may be taken.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  const StopRequest before = requested.load();
  if (before == StopRequest::kEndNow) return FALSE;  // winding up takes too long: end as the system would
  requested = event == CTRL_C_EVENT && before == StopRequest::kNone ? StopRequest::kCancel : StopRequest::kEndNow;
  askingEvent = event;
  if (requested == StopRequest::kCancel && !cancelNotice.empty()) {
    std::fputs(cancelNotice.c_str(), stderr);
    std::fflush(stderr);
  }
  if (requested == StopRequest::kEndNow) EndAllPrograms();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this returns: give the run a few seconds
    // (the system allows five) to write its records.
    for (int waited = 0; waited < 45 && listening; ++waited) Sleep(100);
  }
  return TRUE;
}

}  // namespace

StopListener::StopListener(std::string notice) {
  cancelNotice = std::move(notice);
  requested = StopRequest::kNone;
  listening = true;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

StopListener::~StopListener() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  listening = false;
}

StopRequest StopListener::Requested() const { return requested; }

int StopListener::ExitStatus() const {
  if (requested == StopRequest::kNone) return 0;
  return askingEvent == CTRL_C_EVENT ? 130 : 143;
}

const char* StopListener::What() const {
  switch (askingEvent.load()) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "the console's closing";
    default: return "the system's end";
  }
}

}  // namespace lexmora
