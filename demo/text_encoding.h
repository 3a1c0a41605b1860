#pragma once
// The two encodings a tagger's parameter file and its input come in: UTF-8 and
// Windows-1252, for the demo tagger and tokenizer. They keep their own table instead of
// the program's ANSI code page, which is the system's on Windows: the demo installation's
// ANSI files are Windows-1252 wherever it runs.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace lexmora::demo {

// Well-formed as RFC 3629 has it (Utf8CharacterLength): tokenize.pl checks texts with a
// regular expression of the same table.
inline bool IsWellFormedUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharacterLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Whether bytes are UTF-8 rather than Windows-1252: well-formed, with at least one
// character beyond ASCII. A Windows-1252 text with umlauts almost never passes, as its
// high bytes stand alone; plain ASCII is taken as Windows-1252, the classic encoding.
inline bool IsUtf8Text(std::string_view text) {
  if (!IsWellFormedUtf8(text)) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The code points of Windows-1252's bytes 0x80..0x9F. The five bytes it leaves undefined
// stand for U+0081 etc., so every byte survives the way to UTF-8 and back.
inline constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline std::string Utf8FromWindows1252(std::string_view ansi) {
  std::string utf8;
  utf8.reserve(ansi.size() + ansi.size() / 8);
  for (char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    const char32_t point = (byte >= 0x80 && byte < 0xA0) ? kWindows1252High[byte - 0x80] : byte;
    if (point < 0x80) {
      utf8 += static_cast<char>(point);
    } else if (point < 0x800) {
      utf8 += static_cast<char>(0xC0 | (point >> 6));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (point >> 12));
      utf8 += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (point & 0x3F));
    }
  }
  return utf8;
}

// "?" for a character Windows-1252 cannot hold and for each character of malformed UTF-8
// (Utf8MalformedLength).
inline std::string Windows1252FromUtf8(std::string_view utf8) {
  std::string ansi;
  ansi.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    const char32_t point = Utf8CodePointAt(utf8, at, length);  // U+FFFD, which becomes "?", for malformed bytes
    at += length;
    char byte = '?';
    if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) {
      byte = static_cast<char>(point);
    } else {
      for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == point) byte = static_cast<char>(0x80 + i);
      }
    }
    ansi += byte;
  }
  return ansi;
}

}  // namespace lexmora::demo
