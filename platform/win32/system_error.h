#pragma once
// Windows error codes (GetLastError) as the rest of the program reports failures.
#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "wide.h"

namespace lexmora {

// The errno value for the Windows errors a file operation commonly meets, so that a
// caller can tell "exists" or "not found" apart as on POSIX; 0 for any other.
inline int ErrnoFromSystemError(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return 0;
  }
}

// The system's own text for the error, in the user's language, as UTF-8 without the
// line break the system ends it with; "Windows error N" when it has none.
inline std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(error) : Narrow(message);
}

// Windows error codes told in the system's own words as UTF-8 (std::system_category
// gives them in the ANSI code page, which the program's messages are not).
class WindowsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override { return SystemMessage(static_cast<DWORD>(code)); }
};

inline const std::error_category& WindowsCategory() {
  static const WindowsErrorCategory category;
  return category;
}

// The error as a reason for CannotCreateError and its kind: the errno value where there
// is one, so that the message reads as on POSIX, else the system's own words.
inline std::error_code ReasonOf(DWORD error) {
  const int errorNumber = ErrnoFromSystemError(error);
  return errorNumber != 0 ? std::error_code(errorNumber, std::generic_category())
                          : std::error_code(static_cast<int>(error), WindowsCategory());
}

}  // namespace lexmora
