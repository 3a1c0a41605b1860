// The system's ANSI code page, read once through the Windows API. The program's
// rules treat it as a single-byte code page, as the Western and Central European ones are.
#include <windows.h>

#include <array>
#include <unordered_map>

#include "../code_page.h"

namespace lexmora {
namespace {

struct AnsiTable {
  std::array<char32_t, 256> codePoints{};
  std::unordered_map<char32_t, unsigned char> bytes;

  AnsiTable() {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      wchar_t unit = 0;
      const int made = MultiByteToWideChar(CP_ACP, 0, &byte, 1, &unit, 1);
      codePoints[b] = made == 1 ? unit : static_cast<char32_t>(b);
      bytes.emplace(codePoints[b], static_cast<unsigned char>(b));
    }
  }
};

const AnsiTable& Table() {
  static const AnsiTable table;
  return table;
}

}  // namespace

char32_t CodePointFromAnsi(unsigned char byte) { return Table().codePoints[byte]; }

char AnsiFromCodePoint(char32_t cp) {
  const auto found = Table().bytes.find(cp);
  return found == Table().bytes.end() ? '?' : static_cast<char>(found->second);
}

}  // namespace lexmora
