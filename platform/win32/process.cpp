#include "../process.h"

#include <windows.h>

#include <vector>

#include "../error.h"
#include "command_line.h"
#include "wide.h"

namespace lexmora {

std::wstring TaggerCommandLine(const std::wstring& program, const std::wstring& first,
                               const std::wstring& second) {
  if (first.empty() || second.empty()) return program;
  return program + L" \"" + first + L"\" \"" + second + L"\"";
}

bool RunAndWait(const std::filesystem::path& program, const std::string& firstArgument,
                const std::string& secondArgument, int show) {
  const std::wstring programText = program.wstring();
  std::wstring commandLine = TaggerCommandLine(programText, Wide(firstArgument), Wide(secondArgument));
  std::wstring folder = programText.substr(0, programText.find_last_of(L'\\') + 1);  // with its backslash

  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(show);
  PROCESS_INFORMATION process;
  ZeroMemory(&process, sizeof process);
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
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

char PathSeparator() { return '\\'; }
const char* TaggerExecutableName() { return "tree-tagger.exe"; }
const char* PerlExecutableName() { return "perl.exe"; }
std::vector<std::string> UsualPerlPlaces() {
  return {"C:\\perl\\bin\\perl.exe", "C:\\progra~1\\perl\\bin\\perl.exe"};
}
std::string ExecutableFilter() { return "Anwendungen|*.exe"; }
std::string TaggerDefaultExtension() { return "tree-tagger.exe"; }

}  // namespace lexmora
