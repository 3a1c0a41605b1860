#include "spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace lexmora {
namespace {

constexpr int kGuardDescriptor = 9;

std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's attributes and file actions, released on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// A descriptor closed on every path.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Both ends of a pipe, close-on-exec: a child gets an end only through a file action.
struct Pipe {
  Descriptor read, write;
  bool Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read.Reset(ends[0]);
    write.Reset(ends[1]);
    return true;
  }
};

void Keep(std::string& kept, const char* bytes, ssize_t count) {
  const std::size_t room = kErrorOutputLimit - std::min(kErrorOutputLimit, kept.size());
  kept.append(bytes, std::min(room, static_cast<std::size_t>(count)));
}

// Reads what is waiting on the error stream (non-blocking) and keeps the first
// kErrorOutputLimit bytes. Returns false at the stream's end.
bool Drain(int fd, std::string& kept) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) Keep(kept, buffer, got);
  return got < 0 && (errno == EINTR || errno == EAGAIN);
}

int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 0;
}

// Waits until the child has ended (without reaping it, so its group stays there to be
// ended) or the deadline has passed, reading its error stream meanwhile. Returns whether
// it ended. A pidfd wakes us at its end; without one (kernels before 5.3) we look
// every few milliseconds.
bool WaitWhileReading(pid_t pid, Descriptor& errorRead, Deadline deadline, std::string& errorOutput) {
  Descriptor pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return true;
    int timeout = pidfd.Get() >= 0 ? -1 : 10;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      timeout = timeout < 0 ? static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30))
                            : std::min<int>(timeout, static_cast<int>(left.count() + 1));
    }
    pollfd watched[2] = {{pidfd.Get(), POLLIN, 0}, {errorRead.Get(), POLLIN, 0}};
    if (poll(watched, 2, timeout) < 0 && errno != EINTR) return true;
    if ((watched[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Drain(errorRead.Get(), errorOutput)) {
      errorRead.Reset();  // its end: only the child's end is watched from now on
    }
  }
}

}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  return environment;
}

ProgramOutcome SpawnAndWatch(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                             const std::filesystem::path& workingFolder, Deadline deadline, bool guarded) {
  ProgramOutcome outcome;
  if (argv.empty()) return outcome;
  Pipe error, guard;
  if (!error.Open() || (guarded && !guard.Open())) {
    outcome.errorOutput = std::strerror(errno);
    return outcome;
  }
  std::vector<char*> args = PointersTo(argv);
  std::vector<char*> env = PointersTo(environment);
  // A session of its own (no terminal, Ctrl-C of ours does not reach it, one group to
  // end), nothing to read, nothing shown, in the working folder.
  SpawnSetup setup;
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, error.write.Get(), STDERR_FILENO);
  if (guarded) posix_spawn_file_actions_adddup2(&setup.actions, guard.read.Get(), kGuardDescriptor);
  const std::string folder = workingFolder.string();
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
  pid_t pid;
  if (const int failure = posix_spawn(&pid, args[0], &setup.actions, &setup.attributes, args.data(), env.data())) {
    outcome.errorOutput = argv[0] + ": " + std::strerror(failure);
    return outcome;
  }
  outcome.started = true;
  error.write.Reset();
  guard.read.Reset();
  fcntl(error.read.Get(), F_SETFL, O_NONBLOCK);

  const bool ended = WaitWhileReading(pid, error.read, deadline, outcome.errorOutput);
  outcome.timedOut = !ended;
  kill(-pid, SIGKILL);  // what it left running, or all of it past the deadline
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.exitCode = StatusCode(status);
  // What is still waiting in the pipe (a process outside the group may hold it open,
  // so this does not wait for its end).
  if (error.read.Get() >= 0) Drain(error.read.Get(), outcome.errorOutput);
  return outcome;
}

}  // namespace lexmora
