#pragma once
// Starting child processes on POSIX the way RunAndWatch promises: in the working folder,
// each in a session (and so a process group) of its own without terminal, standard input
// from /dev/null unless given, standard output discarded unless given, the error stream
// captured; then waiting for their end, or for the deadline.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../process.h"

namespace lexmora {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The shell's own search path, where the environment holds no PATH.
inline constexpr const char* kShellSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// A file descriptor closed on every path.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  int Get() const { return fd_; }
  void Reset(int fd = -1);
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// A program to start: the file, and its argument vector (argv[0] as the caller named it).
struct Command {
  std::string program;
  std::vector<std::string> argv;
};

// Programs joined by pipes, as "a | b | c". The first reads input, the last writes
// output (both close-on-exec descriptors the caller opened); /dev/null where none is
// given.
struct Pipeline {
  std::vector<Command> commands;
  Descriptor input, output;
};

// Runs the pipeline and waits until every command has ended or the deadline has passed.
// The exit status is the last command's, as in a shell. A command that cannot be started
// counts as ended with 127 (its file is missing) or 126, its reason on the error stream,
// and the others run on; started is false only for a pipeline of one whose command could
// not be started, or for one that found no guard (the exit status is set all the same).
// A command that a signal ended is told on the error stream as a shell tells it
// ("Aborted"). When the commands have ended their process groups are ended too (whatever
// they left running); past the deadline everything is ended at once. A guard process
// ends their groups should this process go away in any way, kill -9 included: each child
// hands its group to the guard before its program starts. A guard that dies is replaced
// before the next start and, while commands run, as soon as it has died, the new one
// given every running group; when no new guard can be started nothing is started (126,
// started false, the reason on the error stream) and running commands are ended with the
// reason on theirs. Everything a child needs is prepared before it starts (safe with
// threads).
ProgramOutcome SpawnAndWatch(Pipeline pipeline, const std::vector<std::string>& environment,
                             const std::filesystem::path& workingFolder, Deadline deadline);

// For tests: the guard's process number (0 while none runs), and the shell that new
// guards are started with ("/bin/sh"; a missing one makes every start of a guard fail).
int GuardProcessId();
void SetGuardShell(std::string shell);

// The environment of this process as NAME=value texts.
std::vector<std::string> CurrentEnvironment();

}  // namespace lexmora
