#pragma once
// Starting a child process on POSIX the way RunAndWait promises: in the working folder,
// in a session of its own without terminal, standard input from /dev/null, output
// discarded (nobody sees the console), then waiting for its end.
#include <filesystem>
#include <string>
#include <vector>

namespace lexmora {

// Returns whether the program could be executed. Everything the child needs is prepared
// before fork, so the child calls only async-signal-safe functions (safe with threads).
bool SpawnHiddenAndWait(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                        const std::filesystem::path& workingFolder);

// The environment of this process as NAME=value texts.
std::vector<std::string> CurrentEnvironment();

}  // namespace lexmora
