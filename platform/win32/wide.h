#pragma once
// UTF-8 texts as the wide strings the Windows API takes, and back.
#include <string>

#include "../code_page.h"

namespace lexmora {

inline std::wstring Wide(const std::string& utf8) {
  const std::u16string units = Utf16FromUtf8(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::string Narrow(const std::wstring& wide) {
  return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace lexmora
