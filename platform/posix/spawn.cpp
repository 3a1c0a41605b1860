#include "spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace lexmora {

void Descriptor::Reset(int fd) {
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
}

namespace {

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

// Starts the command in a session of its own (no terminal, our Ctrl-C does not reach it, one
// group to end) with the given standard descriptors (-1: /dev/null). Returns the
// process number, or 0 with the reason in errorOutput.
pid_t Spawn(const Command& command, char** environment, const std::string& workingFolder,
            int input, int output, int error, std::string& errorOutput) {
  std::vector<char*> args = PointersTo(command.argv);
  SpawnSetup setup;
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
  // The folder first, so that a program named relative to it is found there.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, workingFolder.c_str());
  const auto attach = [&](int fd, int target, int flags) {
    if (fd >= 0) {
      posix_spawn_file_actions_adddup2(&setup.actions, fd, target);
    } else {
      posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null", flags, 0);
    }
  };
  attach(input, STDIN_FILENO, O_RDONLY);
  attach(output, STDOUT_FILENO, O_WRONLY);
  attach(error, STDERR_FILENO, O_WRONLY);
  pid_t pid = 0;
  if (const int failure = posix_spawn(&pid, command.program.c_str(), &setup.actions, &setup.attributes, args.data(), environment)) {
    errorOutput += command.program + ": " + std::strerror(failure) + "\n";
    return 0;
  }
  return pid;
}

// The guard: one background shell a process starts with its first child. It reads the
// process groups to watch ("+ N") and to forget ("- N") from a socket whose other end only
// this process holds (close-on-exec, so no child inherits it) and, when that end closes,
// which the system does when this process ends in any way, kill -9 included, ends every
// group still watched. One process for the program's whole life instead of one per
// command. Its gap: a kill -9 that falls between a child's start and the moment its
// group is handed over (a few microseconds) leaves that child running.
class GroupGuard {
 public:
  static GroupGuard& Instance() {
    static GroupGuard guard;
    return guard;
  }
  void Watch(pid_t group) { Send('+', group); }
  void Forget(pid_t group) { Send('-', group); }

 private:
  GroupGuard() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    Descriptor theirs(ends[1]);
    socket_.Reset(ends[0]);
    static constexpr const char* kScript =
        "g=' '; while read -r o p; do case $o in +) g=\"$g$p \";; -) g=\"${g%% $p *} ${g#* $p }\";; esac; done; "
        "for p in $g; do kill -9 -$p; done";
    std::string ignored;
    char* noEnvironment[] = {nullptr};
    if (Spawn({"/bin/sh", {"sh", "-c", kScript}}, noEnvironment, "/", theirs.Get(), -1, -1, ignored) == 0) socket_.Reset();
  }
  void Send(char operation, pid_t group) {
    if (socket_.Get() < 0) return;
    const std::string message = std::string(1, operation) + " " + std::to_string(group) + "\n";
    std::lock_guard lock(mutex_);
    send(socket_.Get(), message.data(), message.size(), MSG_NOSIGNAL);
  }

  std::mutex mutex_;
  Descriptor socket_;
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
// ended) or the deadline has passed, reading the error stream meanwhile. Returns whether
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

ProgramOutcome SpawnAndWatch(Pipeline pipeline, const std::vector<std::string>& environment,
                             const std::filesystem::path& workingFolder, Deadline deadline) {
  ProgramOutcome outcome;
  if (pipeline.commands.empty()) return outcome;
  Pipe error;
  if (!error.Open()) {
    outcome.errorOutput = std::strerror(errno);
    return outcome;
  }
  GroupGuard& guard = GroupGuard::Instance();
  std::vector<char*> env = PointersTo(environment);
  const std::string folder = workingFolder.string();
  // Each command reads what the one before it wrote; ours are the only other ends, and
  // they are closed as soon as both commands have them.
  std::vector<pid_t> pids;
  Descriptor input = std::move(pipeline.input);
  for (std::size_t i = 0; i < pipeline.commands.size(); ++i) {
    const bool last = i + 1 == pipeline.commands.size();
    Pipe link;
    if (!last && !link.Open()) {
      outcome.errorOutput += std::string(std::strerror(errno)) + "\n";
      pids.push_back(0);
      break;
    }
    const int output = last ? pipeline.output.Get() : link.write.Get();
    const pid_t pid = Spawn(pipeline.commands[i], env.data(), folder, input.Get(), output, error.write.Get(),
                            outcome.errorOutput);
    if (pid != 0) guard.Watch(pid);
    pids.push_back(pid);
    input = std::move(link.read);
  }
  error.write.Reset();
  input.Reset();
  pipeline.output.Reset();
  outcome.started = pids.size() > 1 || pids.front() != 0;
  if (!outcome.started) return outcome;
  fcntl(error.read.Get(), F_SETFL, O_NONBLOCK);

  for (const pid_t pid : pids) {
    if (pid != 0 && !WaitWhileReading(pid, error.read, deadline, outcome.errorOutput)) {
      outcome.timedOut = true;
      break;
    }
  }
  for (const pid_t pid : pids) {
    if (pid == 0) continue;
    kill(-pid, SIGKILL);  // what it left running, or all of it past the deadline
    guard.Forget(pid);    // before reaping: until then the number cannot be reused
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitCode = StatusCode(status);
  }
  if (pids.back() == 0) outcome.exitCode = 127;
  // What is still waiting in the pipe (a process outside the groups may hold it open,
  // so this does not wait for its end).
  if (error.read.Get() >= 0) Drain(error.read.Get(), outcome.errorOutput);
  if (outcome.errorOutput.size() > kErrorOutputLimit) outcome.errorOutput.resize(kErrorOutputLimit);
  return outcome;
}

}  // namespace lexmora
