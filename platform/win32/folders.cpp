#include "../folders.h"

#include <windows.h>
#include <shellapi.h>

#include "wide.h"

namespace lexmora {

bool DeleteFolderTree(const std::filesystem::path& folder) {
  std::wstring from = folder.wstring();
  from.push_back(L'\0');  // the list of sources ends with a second NUL
  SHFILEOPSTRUCTW operation;
  ZeroMemory(&operation, sizeof operation);
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION;
  return SHFileOperationW(&operation) == 0;
}

void OpenFolder(const std::filesystem::path& folder) {
  ShellExecuteW(nullptr, L"open", L"explorer.exe", folder.wstring().c_str(), nullptr, SW_SHOWNORMAL);
}

std::string ShortDateText() {
  wchar_t text[80] = {};
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, text, 80) == 0) return "";
  return Narrow(text);
}

bool IsHiddenOrSystem(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace lexmora
