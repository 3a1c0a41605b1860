#pragma once
// Starting a child process on POSIX the way RunAndWatch promises: in the working folder,
// in a session (and so a process group) of its own without terminal, standard input from
// /dev/null, standard output discarded, the error stream captured; then waiting for its
// end, or for the deadline.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../process.h"

namespace lexmora {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Runs argv and waits until it has ended or the deadline has passed. When it has ended,
// its process group is ended too (whatever it left running); past the deadline the whole
// group is ended at once. With guarded set, argv must be a /bin/sh -c script that begins
// with kShellGuard: the child then gets the guard's pipe as descriptor 9. Everything the
// child needs is prepared before the spawn (safe with threads); posix_spawn reports a
// program that cannot be executed (started false).
ProgramOutcome SpawnAndWatch(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                             const std::filesystem::path& workingFolder, Deadline deadline,
                             bool guarded = false);

// The start of a shell script whose process group must not outlive this process: a
// background subshell waits on descriptor 9, whose writing end only this process holds
// (close-on-exec, so no other child inherits it), and ends its whole group when that
// end closes, which the system does when this process ends, kill -9 included.
inline constexpr const char* kShellGuard = "(read _ <&9; kill -9 0) </dev/null >/dev/null 2>&1 & exec 9<&-; ";

// The environment of this process as NAME=value texts.
std::vector<std::string> CurrentEnvironment();

}  // namespace lexmora
