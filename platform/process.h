#pragma once
// Starting the tagger batch and waiting for it.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lexmora {

inline constexpr int kShowHidden = 0;  // the show value every caller passes (SW_HIDE)

// How a program started by RunAndWatch ended.
struct ProgramOutcome {
  bool started = false;     // whether it could be started at all
  bool timedOut = false;    // it ran past its time limit and was ended
  int exitCode = 0;         // its exit status; 128 + N for a POSIX program ended by signal N;
                            // not to be read when timedOut
  std::string errorOutput;  // the start of what it wrote to its error stream, or why it
                            // could not be started; bytes as written, never shown anywhere
};
inline constexpr std::size_t kErrorOutputLimit = 4096;  // bytes of errorOutput kept

// Starts program with the two arguments (UTF-8) and waits, without limit, until it has
// ended. When either argument is empty the program is started with no arguments at all.
// The working folder is the program's folder; the program gets no console anyone can see
// or type into: on Windows a new hidden console (CreateProcessW with SW_HIDE); on POSIX
// a new session without terminal, standard input from /dev/null and its output
// discarded. On POSIX a ".bat" is run by our own batch layer (batch_file.h).
// Returns whether the program could be started; its exit code plays no part.
bool RunAndWait(const std::filesystem::path& program, const std::string& firstArgument,
                const std::string& secondArgument, int show = kShowHidden);

// RunAndWait that tells how the program ended. A batch's exit status is that of its
// last command (on POSIX a line whose program cannot be started ends with 127). The
// error stream is captured up to kErrorOutputLimit bytes and drained beyond that, so
// the program never blocks on it. A time limit of zero waits without limit; a program
// that runs longer is ended with every process it started.
// No process the program started outlives it: when it ends, whatever it left running
// is ended too. They do not outlive this process either, however it ends (kill -9
// included): on POSIX every batch line runs in a process group of its own, watched by
// one guard process that ends the groups when this process goes away; a guard that
// dies is replaced at once and told the running groups (where none can be started,
// nothing more starts and what runs is ended); on Windows the processes belong to a job
// object that ends them when its last handle, ours, is closed.
// The working folder is the program's folder unless one is given (a batch written
// elsewhere because the tagger's folder may not be written still runs in that folder).
// The program gets this process's environment; a folderBeforePath is put in front of
// its PATH there (the PATH the batch's lines are looked for in, POSIX and Windows alike;
// on POSIX the shell's usual search path follows it where this process has no PATH).
ProgramOutcome RunAndWatch(const std::filesystem::path& program, const std::string& firstArgument,
                           const std::string& secondArgument,
                           std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero(),
                           const std::filesystem::path& workingFolder = {},
                           const std::filesystem::path& folderBeforePath = {}, int show = kShowHidden);

// The 8.3 short form of an existing path (Windows); the path itself where the volume
// keeps no short names (every POSIX system) or no short form can be had. Never empty
// for a non-empty path.
std::string ShortPathOf(const std::string& path);

// How many processors this process may keep busy, at least 1. On POSIX those its CPU
// affinity allows (taskset, a batch system's binding), fewer where its control group
// holds it to a CPU quota (a container's or a job's limit, rounded up), and fewer still
// where SLURM_CPUS_PER_TASK gives the task fewer; on Windows those of the process's
// affinity mask (within its processor group).
int UsableProcessorCount();

// This process's number, and whether a process of that number runs (a zombie counts).
int CurrentProcessId();
// This machine's name on the network ("" when it has none).
std::string MachineName();
bool IsProcessRunning(int processId);

// The folder of the running program's executable.
std::filesystem::path ProgramFolder();

// A file that comes with the program (the batch template, the help file) in folder:
// beside the program as a portable installation has it, else in "../share/lexmora" as
// a package installs it; the first when neither exists, so that messages name it.
std::filesystem::path DataFileOf(const std::filesystem::path& programFolder, const std::string& name);

// The character that ends a folder in a path: '\' on Windows, '/' elsewhere.
char PathSeparator();
// Whether the character ends a folder in a path: '/' everywhere, and '\' on Windows,
// where both are taken.
bool IsPathSeparator(char c);
// The path with the system's own separator: on Windows every '/' becomes '\' (batch
// lines and cmd.exe take only those); unchanged elsewhere.
std::string NativePath(std::string path);

}  // namespace lexmora

namespace lexmora {

// File names of the outside programs as they are called on this system:
// "tree-tagger.exe" and "perl.exe" on Windows, "tree-tagger" and "perl" elsewhere.
const char* TaggerExecutableName();
const char* PerlExecutableName();

}  // namespace lexmora

namespace lexmora {

// Perl's usual places outside the PATH, in the order they are tried: on Windows
// "C:\perl\bin\perl.exe" and "C:\progra~1\perl\bin\perl.exe"; elsewhere "/usr/bin/perl"
// and "/usr/local/bin/perl".
std::vector<std::string> UsualPerlPlaces();

// The absolute folders of this process's PATH, in their order. Empty and relative
// entries ("", ".", "bin") are left out: a command interpreter reads them from its own
// working folder (the batch's: the tagger's folder), not from ours, so a program found
// through them here may be missing there, or another one.
std::vector<std::string> SearchPathFolders();

// Whether the path names a file the system starts as a program: a regular file (links
// followed) that, on POSIX, this process's user may execute; on Windows any regular
// file. A command interpreter looking for a program along the PATH passes over others.
bool IsExecutableFile(const std::filesystem::path& path);

// The file that a batch line naming this path reaches, as its command interpreter looks:
// on Windows the path as it stands when that is a regular file, else the first of the
// path with each extension of PATHEXT added (".COM;.EXE;.BAT;.CMD" when PATHEXT is not
// set) that is one, so that a template's "bin/tree-tagger" is bin\tree-tagger.exe; on
// POSIX the path as it stands. The path itself when nothing else is a regular file, so
// that a message names what the line wrote. Never throws.
std::filesystem::path CommandFileFor(const std::filesystem::path& path);

}  // namespace lexmora

namespace lexmora {

// The open dialog's filter and default extension for choosing the tagger program:
// "Anwendungen|*.exe" and "tree-tagger.exe" on Windows; on POSIX, where programs have no
// extension, "Anwendungen|*" and none.
std::string ExecutableFilter();
std::string TaggerDefaultExtension();

}  // namespace lexmora
