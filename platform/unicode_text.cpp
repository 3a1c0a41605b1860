/*
 * Decides how a text is encoded and converts it to UTF-8 and back. FormOf asks the mark first,
 * then the zero bytes, and leaves the rest to UnmarkedFormOf, which a reader of chunks can call
 * with results it gathered itself. The encoding found then goes to Utf8FromText, with the mark
 * already removed, and to TextFromUtf8 for the way back. Both converters add to the caller's
 * counter and do not reset it, so one counter can run over several texts but must be set to zero
 * first.
 */
#include "unicode_text.h"

#include "ascii.h"
#include "code_page.h"
#include "error.h"

namespace lexmora {
// Needs the whole text: "ä" (C3 A4) is told as UTF-8, but the same text cut after C3 is not valid
// and would be taken as ANSI. Pure ASCII is answered without the validity check.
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
  const ZeroBytes zeros = ZeroBytesOf(bytes);
  // The guess walks the text, so it is made only where UnmarkedFormOf will use it. In the other
  // cases the Ansi passed instead is not looked at: the zero bytes or the choice decide, or it
  // throws.
  const bool guessed = zeros == ZeroBytes::kNone && choice == EncodingChoice::kAuto;
  return UnmarkedFormOf(zeros, choice, guessed ? GuessEncoding(bytes) : TextEncoding::Ansi);
}

TextForm UnmarkedFormOf(ZeroBytes zeros, EncodingChoice choice, TextEncoding guess) {
  switch (zeros) {
    case ZeroBytes::kUtf16LE: return {TextEncoding::Utf16LE, false};
    case ZeroBytes::kUtf16BE: return {TextEncoding::Utf16BE, false};
    case ZeroBytes::kUnclear:
      // With a choice given, this leaves the switch and the choice below decides, despite the zero
      // bytes.
      if (choice != EncodingChoice::kAuto) break;
      throw Error(
          "the text holds zero bytes, which no ANSI or UTF-8 text holds, but not in the pattern of UTF-16: "
          "its encoding cannot be told (UTF-32 or UTF-16 without a byte-order mark?). Save it as UTF-8 or "
          "with a byte-order mark");
    case ZeroBytes::kNone: break;
  }
  switch (choice) {
    case EncodingChoice::kAnsi: return {TextEncoding::Ansi, false};
    case EncodingChoice::kUtf8: return {TextEncoding::Utf8, false};
    case EncodingChoice::kAuto: break;
  }
  return {guess, false};
}

std::string Utf8FromText(std::string_view bytes, TextEncoding encoding, std::size_t& malformed) {
  constexpr char32_t kReplacement = 0xFFFD;
  switch (encoding) {
    case TextEncoding::Ansi: return Utf8FromAnsi(bytes);
    case TextEncoding::Utf8: {
      if (IsValidUtf8(bytes)) return std::string(bytes);
      std::string repaired;
      // The step is the length that Utf8CodePointAt reports, so that must be at least one even for
      // a broken byte, or the loop would not end.
      for (std::size_t i = 0, length = 0; i < bytes.size(); i += length) {
        const char32_t code = Utf8CodePointAt(bytes, i, length);
        // A U+FFFD of the text itself is a character; one made here is not.
        if (code == kReplacement && Utf8CharacterLength(bytes, i) == 0) ++malformed;
        AppendUtf8(repaired, code);
      }
      return repaired;
    }
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      const bool little = encoding == TextEncoding::Utf16LE;
      const auto unitAt = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(little ? (a | (b << 8)) : ((a << 8) | b));
      };
      std::string utf8;
      utf8.reserve(bytes.size());
      // Clears the lowest bit, so 7 bytes give 6; the odd byte left over is handled after the
      // loop.
      const std::size_t whole = bytes.size() & ~std::size_t{1};
      for (std::size_t i = 0; i < whole; i += 2) {
        const char32_t unit = unitAt(i);
        if (unit < 0xD800 || unit >= 0xE000) {
          AppendUtf8(utf8, unit);
          continue;
        }
        // At the end of the text 0 stands for the next unit. It is no second half, so a first half
        // in last place counts as malformed.
        const char32_t next = i + 2 < whole ? unitAt(i + 2) : 0;
        if (unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
          // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
          // extra step then passes over the second half.
          AppendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
          i += 2;
        } else {
          // Takes a first half without its second as well as a second half alone. Only this unit
          // is used up, so the next one is still read as a character of its own.
          AppendUtf8(utf8, kReplacement);
          ++malformed;
        }
      }
      if (whole < bytes.size()) {
        AppendUtf8(utf8, kReplacement);
        ++malformed;
      }
      return utf8;
    }
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE: {
      const bool little = encoding == TextEncoding::Utf32LE;
      std::string utf8;
      utf8.reserve(bytes.size() / 2);
      std::size_t i = 0;
      // Written as i + 3 < size(), because size() - 3 would wrap round to a huge number for a text
      // of fewer than three bytes.
      for (; i + 3 < bytes.size(); i += 4) {
        char32_t code = 0;
        for (std::size_t k = 0; k < 4; ++k) code = (code << 8) | static_cast<unsigned char>(bytes[i + (little ? 3 - k : k)]);
        if (code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
          code = kReplacement;
          ++malformed;
        }
        AppendUtf8(utf8, code);
      }
      // One to three bytes left over count as a single malformed character.
      if (i < bytes.size()) {
        AppendUtf8(utf8, kReplacement);
        ++malformed;
      }
      return utf8;
    }
  }
  return {};
}

std::string Utf8FromText(std::string_view bytes, TextEncoding encoding) {
  std::size_t malformed = 0;
  return Utf8FromText(bytes, encoding, malformed);
}

std::string TextFromUtf8(std::string_view utf8, TextEncoding encoding, std::size_t& unrepresentable) {
  switch (encoding) {
    // Broken bytes are repaired to U+FFFD here and do not show in unrepresentable.
    case TextEncoding::Utf8: return IsValidUtf8(utf8) ? std::string(utf8) : Utf8FromText(utf8, TextEncoding::Utf8);
    case TextEncoding::Ansi: {
      std::string ansi;
      ansi.reserve(utf8.size());
      for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
        const char32_t code = Utf8CodePointAt(utf8, i, length);
        const char byte = AnsiFromCodePoint(code);
        // AnsiFromCodePoint answers '?' for a character the code page lacks, but also for a real
        // question mark, so the code point tells the two apart.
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
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE: {
      // Every code point one unit; a byte that is no UTF-8 is U+FFFD.
      const bool little = encoding == TextEncoding::Utf32LE;
      std::string bytes;
      // An upper bound: a code point takes at least one byte in UTF-8 and exactly four here. ASCII
      // reaches it, while "ä" needs four of the eight reserved.
      bytes.reserve(utf8.size() * 4);
      for (std::size_t i = 0, length = 0; i < utf8.size(); i += length) {
        const char32_t code = Utf8CodePointAt(utf8, i, length);
        // U+20AC is written as AC 20 00 00 in little-endian and as 00 00 20 AC in big-endian.
        for (std::size_t k = 0; k < 4; ++k) bytes += static_cast<char>(code >> (8 * (little ? k : 3 - k)));
      }
      return bytes;
    }
  }
  return {};
}

// The byte order is not in the name, so the name alone cannot be turned back into a TextEncoding.
const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi: return "ANSI";
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return "UTF-16";
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE: return "UTF-32";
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
    // choice is left as it was, so a default the caller put there survives an unknown name.
    return false;
  }
  return true;
}

}  // namespace lexmora
