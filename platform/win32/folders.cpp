/*
 * Deletes and opens folders through the Windows shell, formats times and dates as text, and finds
 * the user's folders for configuration and temporary files. Those lookups take a base folder from
 * the environment or the system and append a subfolder; UserConfigFolderName stops there, while
 * UserConfigFolder and UserTemporaryFolder also create it and throw when a step fails.
 */
#include "../folders.h"

#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <vector>

#include "../error.h"
#include "wide.h"

namespace lexmora {

bool DeleteFolderTree(const std::filesystem::path& folder) {
  std::wstring from = folder.wstring();
  from.push_back(L'\0');  // the list of sources ends with a second NUL
  SHFILEOPSTRUCTW operation;
  ZeroMemory(&operation, sizeof operation);
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  // Without FOF_ALLOWUNDO the tree is deleted for good instead of going to the recycle bin.
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return SHFileOperationW(&operation) == 0;
}

// The folder itself is opened, not handed to explorer.exe as its command line, which
// reads commas and switches in a folder's name as its own.
void OpenFolder(const std::filesystem::path& folder) {
  ShellExecuteW(nullptr, L"open", folder.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Moment 0 becomes "1970-01-01T00:00:00Z".
std::string UtcTimeText(std::time_t moment) {
  std::tm utc{};
  gmtime_s(&utc, &moment);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string IsoDateText() {
  // Local time, so near midnight the day can differ from the one UtcTimeText gives.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string ShortDateText() {
  wchar_t text[80] = {};
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 80) == 0) return "";
  return Narrow(text);
}

namespace {

std::filesystem::path CreatedFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // For a folder that already exists create_directories returns false without an error, so only ec
  // tells of a failure.
  if (ec) throw CannotCreateError(folder, ec);
  return folder;
}

}  // namespace

std::filesystem::path UserConfigFolderName() {
  std::vector<wchar_t> appData(32768);
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", appData.data(), static_cast<DWORD>(appData.size()));
  // When the value does not fit, the call returns the size it needs, so a length of 32768 or more
  // means the buffer holds no usable text.
  if (length == 0 || length >= appData.size()) return {};
  return std::filesystem::path(std::wstring(appData.data(), length)) / L"Lexmora";
}

std::filesystem::path UserConfigFolder() {
  const std::filesystem::path folder = UserConfigFolderName();
  if (folder.empty()) throw CannotCreateError("%APPDATA%\\Lexmora", ENOENT);
  return CreatedFolder(folder);
}

const char* UserFilePlaceInWords() {
  return "beside the program when that folder may be written, else in the\n"
         "user's configuration folder (%APPDATA%\\Lexmora)";
}

bool IsInstalledProgramFolder(const std::filesystem::path&) { return false; }

std::filesystem::path SystemConfigFolder(const std::filesystem::path&) { return {}; }

std::filesystem::path UserTemporaryFolder() {
  wchar_t temporary[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  if (length == 0 || length > MAX_PATH) throw CannotCreateError("%TEMP%\\Lexmora", ENOENT);
  return CreatedFolder(std::filesystem::path(std::wstring(temporary, length)) / L"Lexmora");
}

bool IsHiddenOrSystem(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without this test a missing path would count as
  // hidden.
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace lexmora
