#include "../process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "../ascii.h"
#include "batch_file.h"
#include "spawn.h"

namespace lexmora {

bool RunAndWait(const std::filesystem::path& program, const std::string& firstArgument,
                const std::string& secondArgument, int show) {
  return RunAndWatch(program, firstArgument, secondArgument, std::chrono::milliseconds::zero(), {}, {}, show).started;
}

namespace {

// The environment with the folder in front of its PATH.
std::vector<std::string> WithFolderBeforePath(std::vector<std::string> environment, const std::string& folder) {
  for (std::string& entry : environment) {
    if (!entry.starts_with("PATH=")) continue;
    entry = "PATH=" + folder + ":" + entry.substr(5);
    return environment;
  }
  environment.push_back("PATH=" + folder + ":" + kShellSearchPath);
  return environment;
}

}  // namespace

ProgramOutcome RunAndWatch(const std::filesystem::path& program, const std::string& firstArgument,
                           const std::string& secondArgument, std::chrono::milliseconds timeLimit,
                           const std::filesystem::path& workingFolder, const std::filesystem::path& folderBeforePath,
                           int /*show: no console is ever visible*/) {
  std::vector<std::string> arguments;
  if (!firstArgument.empty() && !secondArgument.empty()) arguments = {firstArgument, secondArgument};
  Deadline deadline;
  if (timeLimit > std::chrono::milliseconds::zero()) deadline = std::chrono::steady_clock::now() + timeLimit;
  const std::filesystem::path folder = workingFolder.empty() ? program.parent_path() : workingFolder;
  std::vector<std::string> environment = CurrentEnvironment();
  if (!folderBeforePath.empty()) environment = WithFolderBeforePath(std::move(environment), folderBeforePath.string());
  const std::string extension = AsciiLower(program.extension().string());
  if (extension == ".bat" || extension == ".cmd") return RunBatchFile(program, arguments, folder, environment, deadline);

  Pipeline pipeline;
  pipeline.commands.push_back({program.string(), {program.string()}});
  pipeline.commands.front().argv.insert(pipeline.commands.front().argv.end(), arguments.begin(), arguments.end());
  return SpawnAndWatch(std::move(pipeline), environment, folder, deadline);
}

std::string ShortPathOf(const std::string& path) { return path; }

int CurrentProcessId() { return static_cast<int>(getpid()); }

std::string MachineName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

bool IsProcessRunning(int processId) {
  return processId > 0 && (kill(processId, 0) == 0 || errno == EPERM);
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

char PathSeparator() { return '/'; }
bool IsPathSeparator(char c) { return c == '/'; }
std::string NativePath(std::string path) { return path; }

}  // namespace lexmora

namespace lexmora {

const char* TaggerExecutableName() { return "tree-tagger"; }
const char* PerlExecutableName() { return "perl"; }

}  // namespace lexmora

namespace lexmora {

std::vector<std::string> UsualPerlPlaces() { return {"/usr/bin/perl", "/usr/local/bin/perl"}; }

std::vector<std::string> SearchPathFolders() {
  std::vector<std::string> folders;
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path ? path : ""; !rest.empty();) {
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    if (colon > 0 && rest.front() == '/') folders.emplace_back(rest.substr(0, colon));
    rest.remove_prefix(std::min(colon + 1, rest.size()));
  }
  return folders;
}

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat facts;
  return stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::filesystem::path CommandFileFor(const std::filesystem::path& path) { return path; }

}  // namespace lexmora

namespace lexmora {

std::string ExecutableFilter() { return "Anwendungen|*"; }
std::string TaggerDefaultExtension() { return ""; }

}  // namespace lexmora
