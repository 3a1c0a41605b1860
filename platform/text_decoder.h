#pragma once
// Incremental decoding of a text file's bytes into ANSI bytes, so that a file of any
// size can be read in chunks. A byte-order mark selects the encoding; without one the
// bytes are taken as ANSI already and pass unchanged.
#include <cstddef>
#include <string>
#include <string_view>

namespace lexmora {

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding a file's first bytes announce, and the length of its byte-order mark.
struct DetectedEncoding {
  TextEncoding encoding = TextEncoding::Ansi;
  std::size_t markLength = 0;
};
DetectedEncoding DetectEncoding(std::string_view head);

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

  TextEncoding encoding_;
  std::string pending_;
  char16_t highSurrogate_ = 0;
};

// The bytes of ANSI text in the given encoding, without a mark.
std::string EncodeAnsi(std::string_view ansi, TextEncoding encoding);

}  // namespace lexmora
