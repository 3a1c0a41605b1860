#pragma once
// Byte sequences that UTF-8 readers disagree on, each with the number of characters lost
// under RFC 3629 (a U+FFFD each: a byte that starts none, or a character cut short, whose
// bytes are one lost character, as other decoders count): every reader of the program
// must count the same.
#include <cstddef>
#include <string>
#include <vector>

namespace lexmora::test {

struct Utf8Case {
  const char* what;
  std::string bytes;
  std::size_t malformed;  // 0: well-formed
};

inline const std::vector<Utf8Case>& Utf8Cases() {
  static const std::vector<Utf8Case> cases = {
      {"two bytes", "\xC3\xA4", 0},
      {"three bytes", "\xE2\x82\xAC", 0},
      {"four bytes", "\xF0\x9F\x98\x80", 0},
      {"the last before the surrogates", "\xED\x9F\xBF", 0},
      {"the last code point", "\xF4\x8F\xBF\xBF", 0},
      {"overlong, lead C0", "\xC0\xAF", 2},
      {"overlong, lead C1", "\xC1\xBF", 2},
      {"overlong, three bytes", "\xE0\x80\xAF", 3},
      {"overlong, four bytes", "\xF0\x8F\xBF\xBF", 4},
      {"a high surrogate", "\xED\xA0\x80", 3},
      {"a surrogate pair encoded apart", "\xED\xA0\xBD\xED\xB8\x80", 6},
      {"past U+10FFFF, lead F4", "\xF4\x90\x80\x80", 4},
      {"past U+10FFFF, lead F5", "\xF5\x80\x80\x80", 4},
      {"past U+10FFFF, lead F7", "\xF7\xBF\xBF\xBF", 4},
      {"a lead byte of five", "\xF8\x88\x80\x80\x80", 5},
      {"truncated, two of three", "\xE2\x82", 1},
      {"truncated, three of four", "\xF0\x9F\x98", 1},
      {"a lone continuation byte", "\x80", 1},
  };
  return cases;
}

}  // namespace lexmora::test
