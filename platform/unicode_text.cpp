#include "unicode_text.h"

#include "ascii.h"
#include "code_page.h"

namespace lexmora {
namespace {

// The code point at text[i] and the length of its sequence; U+FFFD and 1 for a
// malformed or cut sequence.
char32_t NextCodePoint(std::string_view text, std::size_t i, std::size_t& length) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    length = 1;
    return 0xFFFD;
  }
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      length = 1;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  return code;
}

}  // namespace

TextEncoding GuessEncoding(std::string_view bytes) {
  bool multiByte = false;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      multiByte = true;
      break;
    }
  }
  return multiByte && IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

TextForm FormOf(std::string_view bytes, EncodingChoice choice) {
  const DetectedEncoding marked = DetectEncoding(bytes);
  if (marked.markLength > 0) return {marked.encoding, true};
  switch (choice) {
    case EncodingChoice::kAnsi: return {TextEncoding::Ansi, false};
    case EncodingChoice::kUtf8: return {TextEncoding::Utf8, false};
    case EncodingChoice::kAuto: break;
  }
  return {GuessEncoding(bytes), false};
}

std::string Utf8FromText(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi: return Utf8FromAnsi(bytes);
    case TextEncoding::Utf8: {
      if (IsValidUtf8(bytes)) return std::string(bytes);
      std::string repaired;
      for (std::size_t i = 0, length = 0; i < bytes.size(); i += length) AppendUtf8(repaired, NextCodePoint(bytes, i, length));
      return repaired;
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      std::u16string units;
      const bool little = encoding == TextEncoding::Utf16LE;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b));
      }
      return Utf8FromUtf16(units);
    }
  }
  return {};
}

std::string TextFromUtf8(std::string_view utf8, TextEncoding encoding, std::size_t& unrepresentable) {
  switch (encoding) {
    case TextEncoding::Utf8: return IsValidUtf8(utf8) ? std::string(utf8) : Utf8FromText(utf8, TextEncoding::Utf8);
    case TextEncoding::Ansi: {
      std::string ansi;
      ansi.reserve(utf8.size());
      for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
        const char32_t code = NextCodePoint(utf8, i, length);
        const char byte = AnsiFromCodePoint(code);
        if (byte == '?' && code != U'?') ++unrepresentable;
        ansi += byte;
      }
      return ansi;
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      std::string bytes;
      for (const char16_t unit : Utf16FromUtf8(utf8)) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += encoding == TextEncoding::Utf16LE ? low : high;
        bytes += encoding == TextEncoding::Utf16LE ? high : low;
      }
      return bytes;
    }
  }
  return {};
}

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi: return "ANSI";
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return "UTF-16";
  }
  return "";
}

bool ParseEncodingChoice(std::string_view name, EncodingChoice& choice) {
  const std::string lower = AsciiLower(std::string(name));
  if (lower == "auto") {
    choice = EncodingChoice::kAuto;
  } else if (lower == "ansi") {
    choice = EncodingChoice::kAnsi;
  } else if (lower == "utf-8" || lower == "utf8") {
    choice = EncodingChoice::kUtf8;
  } else {
    return false;
  }
  return true;
}

}  // namespace lexmora
