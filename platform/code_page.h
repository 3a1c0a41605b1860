#pragma once
// The ANSI code page: the 8-bit encoding in which the program keeps text in memory
// and writes its files. Windows-1252 on POSIX; the system's code page on Windows.
// Bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for
// U+0081 etc., so every byte round-trips.
#include <string>
#include <string_view>

namespace lexmora {

// The code point that one ANSI byte stands for.
char32_t CodePointFromAnsi(unsigned char byte);

// The ANSI byte for a code point; '?' where the code page cannot hold it.
char AnsiFromCodePoint(char32_t codePoint);

// Conversions between ANSI bytes and Unicode. Malformed UTF-8 or UTF-16 becomes '?'.
std::string AnsiFromUtf8(std::string_view utf8);
std::string Utf8FromAnsi(std::string_view ansi);
std::string AnsiFromUtf16(std::u16string_view utf16);
std::u16string Utf16FromAnsi(std::string_view ansi);

// Whether the bytes are well-formed UTF-8, strictly (Utf8CharacterLength).
bool IsValidUtf8(std::string_view text);

// A name as the system gave it (bytes on POSIX), as UTF-8 a person can read: UTF-8 as it
// is, any other as the ANSI code page's characters ("k\xE4se.txt" shows as "käse.txt").
inline std::string ReadableName(std::string_view name) {
  return IsValidUtf8(name) ? std::string(name) : Utf8FromAnsi(name);
}

// The length of the well-formed UTF-8 character at text[at] (1 to 4), or 0 when the byte
// there starts none (or there is none): strictly, overlong forms, surrogates and code points beyond
// U+10FFFF count as none, as JSON and most tools read UTF-8.
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);
// The code point of the character at text[at] and its length (Utf8CharacterLength); for
// a byte that starts none, U+FFFD and 1: every such byte is one character lost.
char32_t Utf8CodePointAt(std::string_view text, std::size_t at, std::size_t& length);
// Where the last character that the text holds whole ends: before a lead byte at most
// three bytes from the end whose sequence runs past it, else the text's end. Text cut
// there and decoded piece by piece decodes as the whole does: no character reaches back
// across a byte that is no continuation byte.
std::size_t Utf8WholeEnd(std::string_view text);
// "\\xHH": how a byte that is no character is shown.
std::string EscapedByte(unsigned char byte);
// The bytes as UTF-8 that every tool reads: well-formed characters as they are, each
// other byte (a file name in Windows-1252 on a UTF-8 system) as "\xHH".
std::string Utf8WithBadBytesEscaped(std::string_view bytes);

// Unicode helpers shared by the converters.
void AppendUtf8(std::string& out, char32_t codePoint);
void AppendUtf16(std::u16string& out, char32_t codePoint);
std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

}  // namespace lexmora
