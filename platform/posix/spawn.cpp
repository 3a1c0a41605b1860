#include "spawn.h"

#include "../stop_requests.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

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

// Both ends of a pipe, close-on-exec: a child gets an end only as a standard stream.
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

// What a child does between its start and the program's: everything prepared by the
// parent, so that it only makes system calls (it shares the parent's memory).
struct ChildPlan {
  const char* program;
  char* const* argv;
  char* const* environment;
  const char* folder;  // or null
  int input, output, error;  // -1: /dev/null
  int guard;                 // the guard's socket, or -1
  sigset_t mask;             // the parent's signal mask, for the program
  volatile int failure;      // errno of the step that failed; the child then ends with 127
  volatile bool folderFailed;  // the step was going into the working folder
};

// Writes "+ <its own number>" to the guard before anything else, so that the guard
// knows the group before the program can start anything (the guard reads it before it
// can see the socket close: the child holds a copy of our end until its exec).
void TellGuard(int guard) {
  char message[32];
  char digits[16];
  int count = 0;
  for (long pid = syscall(SYS_getpid); pid > 0; pid /= 10) digits[count++] = static_cast<char>('0' + pid % 10);
  int length = 0;
  message[length++] = '+';
  message[length++] = ' ';
  while (count > 0) message[length++] = digits[--count];
  message[length++] = '\n';
  send(guard, message, static_cast<std::size_t>(length), MSG_NOSIGNAL);
}

int ChildMain(void* argument) {
  ChildPlan& plan = *static_cast<ChildPlan*>(argument);
  // A session of its own: no terminal, our Ctrl-C does not reach it, one group to end.
  setsid();
  if (plan.guard >= 0) TellGuard(plan.guard);
  // The parent's handlers must not run here (they would run on its memory).
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction action;
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL) {
      action.sa_handler = SIG_DFL;
      sigaction(signal, &action, nullptr);
    }
  }
  if (plan.folder != nullptr && chdir(plan.folder) != 0) {
    plan.folderFailed = true;
    plan.failure = errno;
    _exit(127);
  }
  // The streams' descriptors out of the way of the numbers they go to first (one of ours
  // may be 0, 1 or 2 when this process was started with those closed).
  int streams[] = {plan.input, plan.output, plan.error};
  for (int& fd : streams) {
    if (fd >= 0 && fd <= STDERR_FILENO) fd = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  }
  const auto attach = [](int fd, int target, int flags) {
    if (fd < 0) fd = open("/dev/null", flags | O_CLOEXEC);
    if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;  // dup2 would leave it close-on-exec
    return fd >= 0 && dup2(fd, target) == target;
  };
  if (attach(streams[0], STDIN_FILENO, O_RDONLY) && attach(streams[1], STDOUT_FILENO, O_WRONLY) &&
      attach(streams[2], STDERR_FILENO, O_WRONLY)) {
    sigprocmask(SIG_SETMASK, &plan.mask, nullptr);
    execve(plan.program, plan.argv, plan.environment);
  }
  plan.failure = errno;
  _exit(127);
}

// Tells the guard over its socket that the group of an ended child is not to be watched.
// Before the child is reaped: until then its number cannot be taken by another process.
void TellGuardEnded(int guard, pid_t pid) {
  if (guard < 0) return;
  const std::string message = "- " + std::to_string(pid) + "\n";
  send(guard, message.data(), message.size(), MSG_NOSIGNAL);
}

// Reaps an ended child. Returns the wait status.
int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A child started, or why not: the errno of the step that failed, and whether that was
// going into the working folder.
struct Started {
  pid_t pid = 0;
  int failure = 0;
  bool folderFailed = false;
};

// Starts the command in a session of its own with the given standard descriptors (-1:
// /dev/null), handed to the guard before it runs. Waits (as vfork does) until the child
// has started the program or failed; a child that failed is reaped here.
Started Spawn(const Command& command, char* const* environment, const std::string& workingFolder, int input,
              int output, int error, int guard) {
  std::vector<char*> args = PointersTo(command.argv);
  ChildPlan plan{command.program.c_str(), args.data(), environment,
                 workingFolder.empty() ? nullptr : workingFolder.c_str(), input, output, error, guard, {}, 0, false};
  constexpr std::size_t kStackSize = 64 * 1024;
  const auto stack = std::make_unique_for_overwrite<char[]>(kStackSize);
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &plan.mask);  // no handler of ours runs in the child
  const pid_t pid = clone(ChildMain, stack.get() + kStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  const int cloneError = errno;
  pthread_sigmask(SIG_SETMASK, &plan.mask, nullptr);
  if (pid < 0) return {0, cloneError, false};
  if (plan.failure == 0) return {pid, 0, false};
  TellGuardEnded(guard, pid);
  Reap(pid);
  return {0, plan.failure, plan.folderFailed};
}

// The guard: one background shell a process starts with its first child. It reads the
// process groups to watch ("+ N") and to forget ("- N") from a socket whose other end only
// this process and its children before their exec hold (close-on-exec) and, when that
// end closes, which the system does when this process ends in any way, kill -9 included,
// ends every group still watched. Each child hands its group over itself before its
// program starts, so none is missed. One process for the program's whole life instead
// of one per command.
// The guard is watched in turn: when it dies its end of the socket closes, which shows on
// ours as POLLHUP. Every start looks first (one poll) and every wait listens for it; then
// a new guard is started with every group that runs already waiting in its socket, and
// our new end takes the old one's number (dup3), so that a child between its start and
// its exec always writes into an open socket. Limit: from the guard's death until we
// notice and the new one holds the groups (well under a millisecond, plus the start of a
// shell) the running groups are unguarded, should this process be killed right then.
class GroupGuard {
 public:
  static GroupGuard& Instance() {
    static GroupGuard guard;
    return guard;
  }

  // Whether a guard runs: one poll when it does. Else a new one is started and given
  // every watched group; when none can be started, every watched group is ended at once
  // (none runs on that nothing would end) and why tells why.
  bool Ensure(std::string& why) {
    if (Alive()) return true;
    std::unique_lock lock(replacing_);
    return Alive() || Replace(why);
  }

  // Held while children are started and forgotten: no guard is replaced meanwhile, so
  // what a child or we tell the guard reaches the one that is told the watched groups.
  std::shared_lock<std::shared_mutex> Hold() { return std::shared_lock(replacing_); }

  // Our end of the socket, or -1 before the first guard; its number never changes after.
  int Socket() const { return socket_.load(std::memory_order_relaxed); }

  // A child started under Hold: its group is given to any guard that replaces this one.
  // Once every program is to end, a child started meanwhile is ended as it is watched.
  void Watch(pid_t group) {
    std::lock_guard lock(groupsMutex_);
    groups_.push_back(group);
    if (endingAll_) kill(-group, SIGKILL);
  }

  // Ends every watched group, and every group watched from now on.
  void EndAll() {
    std::lock_guard lock(groupsMutex_);
    endingAll_ = true;
    for (const pid_t group : groups_) kill(-group, SIGKILL);
  }
  bool EndingAll() {
    std::lock_guard lock(groupsMutex_);
    return endingAll_;
  }
  void StartAgain() {
    std::lock_guard lock(groupsMutex_);
    endingAll_ = false;
  }

  // An ended child's group is watched no more; called before the child is reaped.
  void Forget(pid_t group) {
    const auto hold = Hold();
    {
      std::lock_guard lock(groupsMutex_);
      if (const auto it = std::ranges::find(groups_, group); it != groups_.end()) groups_.erase(it);
    }
    TellGuardEnded(Socket(), group);
  }

  pid_t Pid() const { return pid_.load(std::memory_order_relaxed); }

  void SetShell(std::string shell) {
    std::unique_lock lock(replacing_);
    shell_ = std::move(shell);
  }

 private:
  GroupGuard() = default;

  bool Alive() const {
    pollfd socket{Socket(), 0, 0};
    if (socket.fd < 0) return false;
    int ready;
    while ((ready = poll(&socket, 1, 0)) < 0 && errno == EINTR) {
    }
    return ready == 0;
  }

  // Under the exclusive lock: no child is being started, none forgotten.
  bool Replace(std::string& why) {
    if (const pid_t old = Pid(); old != 0) {
      kill(old, SIGKILL);  // should only its socket have gone
      Reap(old);
      pid_ = 0;
    }
    std::vector<pid_t> groups;
    {
      std::lock_guard lock(groupsMutex_);
      groups = groups_;
    }
    std::string told;
    for (const pid_t group : groups) told += "+ " + std::to_string(group) + "\n";
    int failure = 0;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      failure = errno;
    } else {
      Descriptor ours(ends[0]), theirs(ends[1]);
      // Given before the guard starts, so that it holds them from its first moment; the
      // socket's buffer takes thousands of groups, the rest follows once it reads.
      const ssize_t first = send(ours.Get(), told.data(), told.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      std::size_t sent = static_cast<std::size_t>(std::max<ssize_t>(first, 0));
      // g holds the watched groups between blanks: " 12 34 ".
      static constexpr const char* kScript =
          "g=' '; while read -r o p; do case $o in +) g=\"$g$p \";; "
          "-) case $g in *\" $p \"*) g=\"${g%% $p *} ${g#* $p }\";; esac;; esac; done; "
          "for p in $g; do kill -9 -$p; done";
      char* noEnvironment[] = {nullptr};
      const Started guard = Spawn({shell_, {"sh", "-c", kScript}}, noEnvironment, "/", theirs.Get(), -1, -1, -1);
      failure = guard.failure;
      if (guard.pid != 0) {
        theirs.Reset();
        while (sent < told.size()) {
          const ssize_t more = send(ours.Get(), told.data() + sent, told.size() - sent, MSG_NOSIGNAL);
          if (more < 0 && errno != EINTR) break;
          sent += static_cast<std::size_t>(std::max<ssize_t>(more, 0));
        }
        if (Socket() < 0) {
          socket_ = ours.Release();
        } else if (dup3(ours.Get(), Socket(), O_CLOEXEC) < 0) {
          failure = errno;
        }
        if (failure == 0) {
          pid_ = guard.pid;
          return true;
        }
        kill(guard.pid, SIGKILL);
        Reap(guard.pid);
      }
    }
    for (const pid_t group : groups) kill(-group, SIGKILL);
    why = "the guard process that ends the programs started here should this program be killed could not be "
          "started: " + std::string(std::strerror(failure));
    return false;
  }

  std::shared_mutex replacing_;
  std::mutex groupsMutex_;
  std::vector<pid_t> groups_;
  bool endingAll_ = false;
  std::atomic<int> socket_{-1};
  std::atomic<pid_t> pid_{0};
  std::string shell_ = "/bin/sh";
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

enum class Waited { kEnded, kDeadline, kUnguarded };

// Waits until the child has ended (without reaping it, so its group stays there to be
// ended) or the deadline has passed, reading the error stream meanwhile and replacing a
// guard that dies. kUnguarded: the guard died and no new one could be started (why
// tells why); the child's group has been ended. A pidfd wakes us at its end; without
// one (kernels before 5.3) we look every few milliseconds.
Waited WaitWhileReading(pid_t pid, Descriptor& errorRead, Deadline deadline, GroupGuard& guard,
                        std::string& errorOutput, std::string& why) {
  Descriptor pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return Waited::kEnded;
    int timeout = pidfd.Get() >= 0 ? -1 : 10;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Waited::kDeadline;
      timeout = timeout < 0 ? static_cast<int>(std::min<long long>(left.count() + 1, 1 << 30))
                            : std::min<int>(timeout, static_cast<int>(left.count() + 1));
    }
    // The guard's socket shows only its closing (POLLHUP): the guard has died.
    pollfd watched[3] = {{pidfd.Get(), POLLIN, 0}, {errorRead.Get(), POLLIN, 0}, {guard.Socket(), 0, 0}};
    if (poll(watched, 3, timeout) < 0 && errno != EINTR) return Waited::kEnded;
    if ((watched[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Drain(errorRead.Get(), errorOutput)) {
      errorRead.Reset();  // its end: only the child's end is watched from now on
    }
    if (watched[2].revents != 0 && !guard.Ensure(why)) return Waited::kUnguarded;
  }
}

}  // namespace

int GuardProcessId() { return static_cast<int>(GroupGuard::Instance().Pid()); }

void SetGuardShell(std::string shell) { GroupGuard::Instance().SetShell(std::move(shell)); }

void EndAllPrograms() { GroupGuard::Instance().EndAll(); }
bool AllProgramsEnded() { return GroupGuard::Instance().EndingAll(); }
void StartProgramsAgain() { GroupGuard::Instance().StartAgain(); }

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
    outcome.exitCode = 126;
    return outcome;
  }
  GroupGuard& guard = GroupGuard::Instance();
  if (guard.EndingAll()) {
    outcome.errorOutput = "the program was not started: every program is being ended\n";
    outcome.exitCode = 126;
    return outcome;
  }
  // No program starts that nothing would end should this process be killed.
  std::string why;
  if (!guard.Ensure(why)) {
    outcome.errorOutput = why + "; nothing was started\n";
    outcome.exitCode = 126;
    return outcome;
  }
  std::vector<char*> env = PointersTo(environment);
  const std::string folder = workingFolder.string();
  // Each command reads what the one before it wrote; ours are the only other ends, and
  // they are closed as soon as both commands have them. A command that cannot be started
  // ends as a shell would say: 127 when its file is missing, else 126.
  struct Stage {
    pid_t pid = 0;
    int status = 0;
  };
  std::vector<Stage> stages;
  Descriptor input = std::move(pipeline.input);
  auto hold = guard.Hold();
  for (std::size_t i = 0; i < pipeline.commands.size(); ++i) {
    const Command& command = pipeline.commands[i];
    const bool last = i + 1 == pipeline.commands.size();
    Pipe link;
    Started started;
    if (!last && !link.Open()) {
      started.failure = errno;
    } else {
      started = Spawn(command, env.data(), folder, input.Get(), last ? pipeline.output.Get() : link.write.Get(),
                      error.write.Get(), guard.Socket());
    }
    if (started.failure != 0) {
      outcome.errorOutput += (started.folderFailed ? folder : command.argv.front()) + ": " +
                             std::strerror(started.failure) + "\n";
      stages.push_back({0, started.failure == ENOENT && !started.folderFailed ? 127 : 126});
    } else {
      guard.Watch(started.pid);
      stages.push_back({started.pid, 0});
    }
    input = std::move(link.read);
  }
  hold.unlock();
  error.write.Reset();
  input.Reset();
  pipeline.output.Reset();
  outcome.started = stages.size() > 1 || stages.front().pid != 0;
  if (!outcome.started) {
    outcome.exitCode = stages.front().status;
    return outcome;
  }
  fcntl(error.read.Get(), F_SETFL, O_NONBLOCK);

  for (const Stage& stage : stages) {
    if (stage.pid == 0) continue;
    const Waited waited = WaitWhileReading(stage.pid, error.read, deadline, guard, outcome.errorOutput, why);
    if (waited == Waited::kDeadline) outcome.timedOut = true;
    if (waited == Waited::kUnguarded) outcome.errorOutput += why + "; the program was ended\n";
    if (waited != Waited::kEnded) break;
  }
  for (Stage& stage : stages) {
    if (stage.pid == 0) continue;
    kill(-stage.pid, SIGKILL);  // what it left running, or all of it past the deadline
    guard.Forget(stage.pid);
    stage.status = Reap(stage.pid);
  }
  // What is still waiting in the pipe (a process outside the groups may hold it open,
  // so this does not wait for its end).
  if (error.read.Get() >= 0) Drain(error.read.Get(), outcome.errorOutput);
  // As a shell tells of a command that a signal ended ("Segmentation fault").
  for (const Stage& stage : stages) {
    if (!outcome.timedOut && stage.pid != 0 && WIFSIGNALED(stage.status) && WTERMSIG(stage.status) != SIGPIPE &&
        WTERMSIG(stage.status) != SIGINT) {
      outcome.errorOutput += std::string(strsignal(WTERMSIG(stage.status))) +
                             (WCOREDUMP(stage.status) ? " (core dumped)" : "") + "\n";
    }
  }
  const Stage& lastStage = stages.back();
  outcome.exitCode = lastStage.pid != 0 ? StatusCode(lastStage.status) : lastStage.status;
  if (outcome.errorOutput.size() > kErrorOutputLimit) outcome.errorOutput.resize(kErrorOutputLimit);
  return outcome;
}

}  // namespace lexmora
