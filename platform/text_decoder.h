#pragma once
// Incremental decoding of a text file's bytes into ANSI bytes, so that a file of any
// size can be read in chunks. A byte-order mark selects the encoding; without one the
// bytes are taken as ANSI already and pass unchanged (text_file.h reads UTF-16 told by
// its zero bytes too).
#include <cstddef>
#include <string>
#include <string_view>

namespace lexmora {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// Whether the encoding has units of two or four bytes (UTF-16, UTF-32): a tagger never
// reads such a text, and it is always written with its mark.
inline bool IsWideEncoding(TextEncoding encoding) {
  return encoding != TextEncoding::Ansi && encoding != TextEncoding::Utf8;
}

// The encoding a file's first bytes announce, and the length of its byte-order mark.
// The UTF-32 LE mark begins as the UTF-16 LE one does: "FF FE 00 00" is taken as UTF-32,
// so a UTF-16 text with a mark whose first character is U+0000 is not told.
struct DetectedEncoding {
  TextEncoding encoding = TextEncoding::Ansi;
  std::size_t markLength = 0;
};
DetectedEncoding DetectEncoding(std::string_view head);

// What the zero bytes of a text without a mark tell. ANSI and UTF-8 text holds none; in
// UTF-16 every character below U+0100 (ASCII, the umlauts) has one, in the second byte
// of its unit for little-endian and in the first for big-endian (U+0100, U+4E00... have
// one in the other). So a text with zero bytes in at least one unit of four, and at
// least four times as many in one place of the unit as in the other, is UTF-16 in that
// byte order. Zero bytes in both places (UTF-32 without a mark has twice as many in one
// as in the other; a binary file) or only a few of them (a stray one in ANSI; UTF-16 of
// a script with few blanks and digits) tell nothing sure. A text of a few bytes is told
// by few: "ab\0" passes for UTF-16.
enum class ZeroBytes { kNone, kUtf16LE, kUtf16BE, kUnclear };
ZeroBytes ZeroBytesOf(std::string_view bytes);

// ZeroBytesOf of a text that comes in chunks: the chunks added in their order, Verdict()
// is what ZeroBytesOf tells of all of them joined.
class ZeroByteCount {
 public:
  void Add(std::string_view chunk);
  ZeroBytes Verdict() const;

 private:
  std::size_t zeros_[2] = {0, 0};  // in the first and the second place of a unit
  std::size_t size_ = 0;
};

// The byte-order mark written before text in this encoding (empty for ANSI).
std::string_view ByteOrderMark(TextEncoding encoding);

class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding encoding) : encoding_(encoding) {}

  // Appends the ANSI form of the next bytes (after the mark) to out. A multi-byte
  // sequence cut at the end of the chunk is kept for the next call.
  void Decode(std::string_view bytes, std::string& out);

  // Flushes a sequence left incomplete at the end of the file (as '?').
  void Finish(std::string& out);

 private:
  void DecodeUtf8(std::string_view bytes, std::string& out);
  void DecodeUtf16(std::string_view bytes, std::string& out);
  void DecodeUtf32(std::string_view bytes, std::string& out);

  TextEncoding encoding_;
  std::string pending_;
  char16_t highSurrogate_ = 0;
};

// The bytes of ANSI text in the given encoding, without a mark.
std::string EncodeAnsi(std::string_view ansi, TextEncoding encoding);

}  // namespace lexmora
