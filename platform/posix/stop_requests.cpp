#include "../stop_requests.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <thread>
#include <utility>

namespace lexmora {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<StopRequest> requested{StopRequest::kNone};
std::atomic<int> askingSignal{0};  // the signal that made the last request
int wakeWrite = -1;                // the handler's way to the thread that ends programs
std::string cancelNotice;          // written by the handler, which may not allocate
struct sigaction saved[std::size(kSignals)];

// Only what is safe in a signal handler: atomics, write, and the system's own ending.
extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  const StopRequest before = requested.load();
  if (before == StopRequest::kEndNow) {
    ::signal(signal, SIG_DFL);  // winding up takes too long: end as the system would
    raise(signal);
  }
  requested = signal == SIGINT && before == StopRequest::kNone ? StopRequest::kCancel : StopRequest::kEndNow;
  askingSignal = signal;
  if (requested == StopRequest::kCancel && !cancelNotice.empty()) {
    [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, cancelNotice.data(), cancelNotice.size());
  }
  if (wakeWrite >= 0) {
    [[maybe_unused]] const ssize_t ignored = write(wakeWrite, "!", 1);
  }
  errno = savedErrno;
}

// Ends the programs outside the handler, where locks may be taken: woken by a byte for
// every signal, it ends with the pipe.
void EndProgramsWhenAsked(int wakeRead) {
  char byte;
  for (;;) {
    const ssize_t got = read(wakeRead, &byte, 1);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
    if (got > 0 && requested == StopRequest::kEndNow) EndAllPrograms();
  }
  close(wakeRead);
}

std::thread ender;

}  // namespace

StopListener::StopListener(std::string notice) {
  cancelNotice = std::move(notice);
  requested = StopRequest::kNone;
  askingSignal = 0;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) == 0) {
    wakeWrite = ends[1];
    ender = std::thread(EndProgramsWhenAsked, ends[0]);
  }
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &saved[i]);
}

StopListener::~StopListener() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &saved[i], nullptr);
  if (wakeWrite >= 0) close(std::exchange(wakeWrite, -1));
  if (ender.joinable()) ender.join();
}

StopRequest StopListener::Requested() const { return requested; }

int StopListener::ExitStatus() const { return requested == StopRequest::kNone ? 0 : 128 + askingSignal; }

const char* StopListener::What() const {
  switch (askingSignal.load()) {
    case SIGINT: return "Ctrl-C";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "nothing";
  }
}

}  // namespace lexmora
