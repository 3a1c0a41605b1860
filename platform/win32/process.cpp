#include "../process.h"

#include <process.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "../error.h"
#include "../stop_requests.h"
#include "command_line.h"
#include "system_error.h"
#include "wide.h"

namespace lexmora {

std::wstring TaggerCommandLine(const std::wstring& program, const std::wstring& first,
                               const std::wstring& second) {
  if (first.empty() || second.empty()) return program;
  return program + L" \"" + first + L"\" \"" + second + L"\"";
}

namespace {

// A handle closed on every path.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) { Reset(handle); }
  ~OwnedHandle() { Reset(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void Reset(HANDLE handle = nullptr) {
    if (handle_ != nullptr) CloseHandle(handle_);
    handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// How long the error stream's reader may take to see the stream's end once the program
// and all it started have been ended. Only a process outside the job (none when the job
// works) can hold the stream open longer; the reader is then left to finish on its own.
constexpr DWORD kReaderGraceMs = 2000;
// The exit status of a program ended at its time limit.
constexpr UINT kEndedExitCode = 1;

// What the reader thread shares with RunAndWatch; it lives as long as either of them.
struct ErrorStream {
  OwnedHandle pipe;  // the read end
  std::mutex mutex;
  std::string kept;
};

// Reads the error stream until every holder of its write end is gone (or the read is
// cancelled), keeping the first kErrorOutputLimit bytes and draining the rest, so the
// program never blocks on a full pipe.
unsigned __stdcall ReadErrorStream(void* parameter) {
  const std::unique_ptr<std::shared_ptr<ErrorStream>> owner(static_cast<std::shared_ptr<ErrorStream>*>(parameter));
  ErrorStream& stream = **owner;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(stream.pipe.Get(), buffer, sizeof buffer, &got, nullptr)) {
    const std::lock_guard<std::mutex> lock(stream.mutex);
    const std::size_t room = kErrorOutputLimit - std::min(kErrorOutputLimit, stream.kept.size());
    stream.kept.append(buffer, std::min<std::size_t>(room, got));
  }
  return 0;
}

// A job whose processes all end when its last handle (ours, never inherited) is
// closed, this process's end included. Null when the system offers none.
HANDLE CreateKillingJob() {
  const HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
  ZeroMemory(&limits, sizeof limits);
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

// A process attribute list that lets a child inherit the given handles and no others.
class InheritanceList {
 public:
  explicit InheritanceList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~InheritanceList() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritanceList(const InheritanceList&) = delete;
  InheritanceList& operator=(const InheritanceList&) = delete;
  // Null when the system cannot restrict inheritance.
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // the list points into this
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// Every start of ours makes handles inheritable for a moment; one at a time, so that a
// child started meanwhile by another thread of ours never takes the error stream's write
// end with it (where the inheritance list is missing), which would keep our reader from
// seeing the stream's end. Starts by code outside this file are not covered.
std::mutex startMutex;

// This process's environment block with the folder in front of its PATH (the name in
// any letter case, as Windows takes it), for CREATE_UNICODE_ENVIRONMENT.
std::wstring EnvironmentWithFolderBeforePath(const std::wstring& folder) {
  std::wstring block;
  bool pathSeen = false;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::wstring text(entry);
      if (!pathSeen && text.size() >= 5 && _wcsnicmp(text.c_str(), L"PATH=", 5) == 0) {
        text = text.substr(0, 5) + folder + L";" + text.substr(5);
        pathSeen = true;
      }
      block += text;
      block += L'\0';
    }
    FreeEnvironmentStringsW(strings);
  }
  if (!pathSeen) block += L"PATH=" + folder + L'\0';
  block += L'\0';
  return block;
}

// StartSuspended while it holds startMutex.
DWORD StartHoldingTheLock(std::wstring& commandLine, const std::wstring& folder, const std::wstring* environment,
                          int show, HANDLE errorWrite, PROCESS_INFORMATION& process) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const OwnedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inheritable, OPEN_EXISTING, 0, nullptr));
  if (!nul) return GetLastError();
  if (!SetHandleInformation(errorWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return GetLastError();

  STARTUPINFOEXW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.StartupInfo.wShowWindow = static_cast<WORD>(show);
  startup.StartupInfo.hStdInput = nul.Get();
  startup.StartupInfo.hStdOutput = nul.Get();
  startup.StartupInfo.hStdError = errorWrite;
  const InheritanceList inherited({nul.Get(), errorWrite});  // each handle once: duplicates are refused
  startup.lpAttributeList = inherited.Get();

  const DWORD flags = NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE | CREATE_SUSPENDED |
                      (environment != nullptr ? CREATE_UNICODE_ENVIRONMENT : 0);
  const wchar_t* workingFolder = folder.empty() ? nullptr : folder.c_str();
  void* environmentBlock = environment != nullptr ? const_cast<wchar_t*>(environment->c_str()) : nullptr;
  if (startup.lpAttributeList != nullptr) {
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags | EXTENDED_STARTUPINFO_PRESENT,
                       environmentBlock, workingFolder, &startup.StartupInfo, &process)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED) return error;
  }
  // Without the list (a system that refuses it) the child inherits every inheritable
  // handle of ours; the lock above keeps the error stream's write end out of others.
  startup.StartupInfo.cb = sizeof startup.StartupInfo;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, environmentBlock, workingFolder,
                     &startup.StartupInfo, &process)) {
    return ERROR_SUCCESS;
  }
  return GetLastError();
}

// Starts the program suspended, with standard input and output on the NUL device and
// the error stream on errorWrite, inheriting nothing else where the system can restrict
// that; with the environment block given, or else with ours. Closes errorWrite (ours) before any other start of ours can take it along.
// Returns the system's error code, ERROR_SUCCESS when started.
DWORD StartSuspended(std::wstring& commandLine, const std::wstring& folder, const std::wstring* environment, int show,
                     OwnedHandle& errorWrite, PROCESS_INFORMATION& process) {
  const std::lock_guard<std::mutex> lock(startMutex);
  const DWORD error = StartHoldingTheLock(commandLine, folder, environment, show, errorWrite.Get(), process);
  errorWrite.Reset();
  return error;
}

}  // namespace

bool RunAndWait(const std::filesystem::path& program, const std::string& firstArgument,
                const std::string& secondArgument, int show) {
  return RunAndWatch(program, firstArgument, secondArgument, std::chrono::milliseconds::zero(), {}, {}, show).started;
}

namespace {

// The programs RunAndWatch waits for, each by its job (or, without one, its process), so
// that EndAllPrograms can end them from another thread.
class RunningPrograms {
 public:
  static RunningPrograms& Instance() {
    static RunningPrograms programs;
    return programs;
  }
  // Ends one that comes while everything is being ended.
  void Add(HANDLE handle, bool isJob) {
    std::lock_guard lock(mutex_);
    running_.push_back({handle, isJob});
    if (endingAll_) End(running_.back());
  }
  void Remove(HANDLE handle) {
    std::lock_guard lock(mutex_);
    std::erase_if(running_, [&](const Running& program) { return program.handle == handle; });
  }
  void EndAll() {
    std::lock_guard lock(mutex_);
    endingAll_ = true;
    for (const Running& program : running_) End(program);
  }
  bool EndingAll() {
    std::lock_guard lock(mutex_);
    return endingAll_;
  }
  void StartAgain() {
    std::lock_guard lock(mutex_);
    endingAll_ = false;
  }

 private:
  struct Running {
    HANDLE handle;
    bool isJob;
  };
  static void End(const Running& program) {
    if (program.isJob) {
      TerminateJobObject(program.handle, kEndedExitCode);
    } else {
      TerminateProcess(program.handle, kEndedExitCode);
    }
  }
  std::mutex mutex_;
  std::vector<Running> running_;
  bool endingAll_ = false;
};

// Known to EndAllPrograms while it lives.
class RunningProgram {
 public:
  RunningProgram(HANDLE handle, bool isJob) : handle_(handle) { RunningPrograms::Instance().Add(handle, isJob); }
  ~RunningProgram() { RunningPrograms::Instance().Remove(handle_); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace

void EndAllPrograms() { RunningPrograms::Instance().EndAll(); }
bool AllProgramsEnded() { return RunningPrograms::Instance().EndingAll(); }
void StartProgramsAgain() { RunningPrograms::Instance().StartAgain(); }

ProgramOutcome RunAndWatch(const std::filesystem::path& program, const std::string& firstArgument,
                           const std::string& secondArgument, std::chrono::milliseconds timeLimit,
                           const std::filesystem::path& workingFolder, const std::filesystem::path& folderBeforePath,
                           int show) {
  ProgramOutcome outcome;
  if (AllProgramsEnded()) {
    outcome.errorOutput = "the program was not started: every program is being ended";
    return outcome;
  }
  const std::wstring programText = program.wstring();
  std::wstring commandLine = TaggerCommandLine(programText, Wide(firstArgument), Wide(secondArgument));
  // The program's folder with its backslash, unless another is given.
  const std::wstring folder = workingFolder.empty()
                                  ? programText.substr(0, programText.find_last_of(L'\\') + 1)
                                  : workingFolder.wstring();

  auto errorStream = std::make_shared<ErrorStream>();
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  if (!CreatePipe(&pipeRead, &pipeWrite, nullptr, 0)) {
    outcome.errorOutput = SystemMessage(GetLastError());
    return outcome;
  }
  errorStream->pipe.Reset(pipeRead);
  OwnedHandle errorWrite(pipeWrite);

  PROCESS_INFORMATION started;
  ZeroMemory(&started, sizeof started);
  // Ours closed, the child's copy (and those of whatever it starts) are the only ones
  // left: the reader sees the stream's end once they are all gone.
  const std::wstring environment =
      folderBeforePath.empty() ? std::wstring() : EnvironmentWithFolderBeforePath(folderBeforePath.wstring());
  const DWORD startError =
      StartSuspended(commandLine, folder, folderBeforePath.empty() ? nullptr : &environment, show, errorWrite, started);
  if (startError != ERROR_SUCCESS) {
    outcome.errorOutput = Utf8Path(program) + ": " + SystemMessage(startError);
    return outcome;
  }
  outcome.started = true;
  const OwnedHandle process(started.hProcess);
  const OwnedHandle thread(started.hThread);

  // Put into the job before it runs, so that everything it starts belongs to the job
  // too. A system without jobs (or one that refuses to nest ours) runs it without: then
  // only the program itself can be ended.
  OwnedHandle job(CreateKillingJob());
  if (job && !AssignProcessToJobObject(job.Get(), process.Get())) job.Reset();

  // Read from before it runs; without a reader the stream is closed, so that a program
  // writing to it fails instead of waiting for us.
  auto* readerShare = new std::shared_ptr<ErrorStream>(errorStream);  // the thread's to delete
  OwnedHandle reader(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReadErrorStream, readerShare, 0, nullptr)));
  if (!reader) {
    delete readerShare;
    errorStream->pipe.Reset();
  }

  const RunningProgram running(job ? job.Get() : process.Get(), static_cast<bool>(job));
  if (ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) TerminateProcess(process.Get(), kEndedExitCode);
  DWORD wait = INFINITE;
  if (timeLimit > std::chrono::milliseconds::zero()) {
    wait = static_cast<DWORD>(std::min<long long>(timeLimit.count(), INFINITE - 1));
  }
  if (WaitForSingleObject(process.Get(), wait) == WAIT_TIMEOUT) {
    outcome.timedOut = true;
    if (!job) TerminateProcess(process.Get(), kEndedExitCode);
  }
  // Past the time limit all of it; in any case whatever it left running.
  if (job) TerminateJobObject(job.Get(), kEndedExitCode);
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.Get(), &exitCode);
  outcome.exitCode = static_cast<int>(exitCode);

  if (reader && WaitForSingleObject(reader.Get(), kReaderGraceMs) == WAIT_TIMEOUT) {
    // A process outside the job still holds the stream: stop waiting for it.
    CancelSynchronousIo(reader.Get());
    WaitForSingleObject(reader.Get(), kReaderGraceMs);
  }
  const std::lock_guard<std::mutex> lock(errorStream->mutex);
  outcome.errorOutput = errorStream->kept;
  return outcome;
}

std::string ShortPathOf(const std::string& path) {
  wchar_t buffer[MAX_PATH] = {};  // 260 characters
  const DWORD length = GetShortPathNameW(Wide(path).c_str(), buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return path;
  return Narrow(buffer);
}

std::filesystem::path ProgramFolder() {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
}

int UsableProcessorCount() {
  DWORD_PTR processMask = 0, systemMask = 0;
  int count = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)) {
    for (; processMask != 0; processMask &= processMask - 1) ++count;
  }
  if (count < 1) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    count = static_cast<int>(info.dwNumberOfProcessors);
  }
  return std::max(count, 1);
}

int CurrentProcessId() { return static_cast<int>(GetCurrentProcessId()); }

std::string MachineName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
  if (!GetComputerNameW(name, &length)) return {};
  return Narrow(std::wstring(name, length));
}

bool IsProcessRunning(int processId) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // another user's
  DWORD code = 0;
  const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

char PathSeparator() { return '\\'; }
bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}
const char* TaggerExecutableName() { return "tree-tagger.exe"; }
const char* PerlExecutableName() { return "perl.exe"; }
std::vector<std::string> UsualPerlPlaces() {
  return {"C:\\perl\\bin\\perl.exe", "C:\\progra~1\\perl\\bin\\perl.exe"};
}
std::vector<std::string> SearchPathFolders() {
  std::vector<std::string> folders;
  std::vector<wchar_t> path(32768);
  const DWORD length = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
  std::wstring_view rest(path.data(), length < path.size() ? length : 0);
  // An entry may be quoted, as the command interpreter reads it: "C:\Perl; 5\bin".
  while (!rest.empty()) {
    std::wstring folder;
    std::size_t end = 0;
    for (bool quoted = false; end < rest.size() && (quoted || rest[end] != L';'); ++end) {
      if (rest[end] == L'"') {
        quoted = !quoted;
      } else {
        folder += rest[end];
      }
    }
    if (std::filesystem::path(folder).is_absolute()) folders.push_back(Narrow(folder));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return folders;
}
bool IsExecutableFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::filesystem::path CommandFileFor(const std::filesystem::path& path) {
  if (IsExecutableFile(path)) return path;
  std::vector<wchar_t> value(32768);
  const DWORD length = GetEnvironmentVariableW(L"PATHEXT", value.data(), static_cast<DWORD>(value.size()));
  std::wstring_view extensions = length > 0 && length < value.size() ? std::wstring_view(value.data(), length)
                                                                     : std::wstring_view(L".COM;.EXE;.BAT;.CMD");
  while (!extensions.empty()) {
    const std::size_t end = std::min(extensions.find(L';'), extensions.size());
    if (end > 0) {
      std::filesystem::path candidate = path;
      candidate += extensions.substr(0, end);
      if (IsExecutableFile(candidate)) return candidate;
    }
    extensions.remove_prefix(std::min(end + 1, extensions.size()));
  }
  return path;
}
std::string ExecutableFilter() { return "Anwendungen|*.exe"; }
std::string TaggerDefaultExtension() { return "tree-tagger.exe"; }

}  // namespace lexmora
