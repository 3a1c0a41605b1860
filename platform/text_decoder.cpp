/*
 * Turns text bytes of several Unicode encodings into single-byte ANSI text and back.
 * DetectEncoding reads a byte-order mark, and ZeroByteCount judges a text that has none by where
 * its zero bytes fall. The caller strips the mark, builds a TextDecoder for the encoding, passes
 * the chunks to Decode in file order and calls Finish once at the end. Between calls the decoder
 * carries what a chunk cut off: raw bytes in pending_, and for UTF-16 also the first half of a
 * pair in highSurrogate_. EncodeAnsi goes the other way, on a whole text at once.
 */
#include "text_decoder.h"

#include <cstring>

#include "code_page.h"

namespace lexmora {
namespace {

// The length is given because the marks hold zero bytes: built from the bare literal, the first
// view would end after two bytes and the second would be empty, which every text starts with.
constexpr std::string_view kUtf32LEMark("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32BEMark("\0\0\xFE\xFF", 4);

}  // namespace

DetectedEncoding DetectEncoding(std::string_view head) {
  if (head.starts_with("\xEF\xBB\xBF")) return {TextEncoding::Utf8, 3};
  // Must come before the UTF-16 LE test, whose two bytes also begin this mark. A head cut to two
  // or three bytes would be told as UTF-16, so pass at least four if the text has them.
  if (head.starts_with(kUtf32LEMark)) return {TextEncoding::Utf32LE, 4};
  if (head.starts_with(kUtf32BEMark)) return {TextEncoding::Utf32BE, 4};
  if (head.starts_with("\xFF\xFE")) return {TextEncoding::Utf16LE, 2};
  if (head.starts_with("\xFE\xFF")) return {TextEncoding::Utf16BE, 2};
  return {};
}

ZeroBytes ZeroBytesOf(std::string_view bytes) {
  ZeroByteCount count;
  count.Add(bytes);
  return count.Verdict();
}

void ZeroByteCount::Add(std::string_view chunk) {
  // Most texts have no zero byte, and memchr passes over them at memory speed.
  const char* const begin = chunk.data();
  const char* const end = begin + chunk.size();
  for (const char* at = begin; at != end;) {
    const void* found = std::memchr(at, 0, static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    const char* zero = static_cast<const char*>(found);
    // The place is counted from the start of the whole text, not of the chunk: after a chunk of
    // three bytes, a zero that opens the next one has offset 3 and counts for the second place.
    ++zeros_[(size_ + static_cast<std::size_t>(zero - begin)) % 2];
    at = zero + 1;
  }
  // Only after the loop, which needs size_ as the offset at which this chunk begins.
  size_ += chunk.size();
}

ZeroBytes ZeroByteCount::Verdict() const {
  if (zeros_[0] == 0 && zeros_[1] == 0) return ZeroBytes::kNone;
  const std::size_t units = size_ / 2;
  // Equal counts fall to big-endian here, but the test below then returns kUnclear, as four times
  // a count exceeds the count itself.
  const bool little = zeros_[1] > zeros_[0];
  const std::size_t held = little ? zeros_[1] : zeros_[0], other = little ? zeros_[0] : zeros_[1];
  // UTF-32 of Latin text has twice as many in one place as in the other.
  if (held * 4 < units || other * 4 > held) return ZeroBytes::kUnclear;
  return little ? ZeroBytes::kUtf16LE : ZeroBytes::kUtf16BE;
}

std::string_view ByteOrderMark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "\xEF\xBB\xBF";
    case TextEncoding::Utf16LE: return "\xFF\xFE";
    case TextEncoding::Utf16BE: return "\xFE\xFF";
    case TextEncoding::Utf32LE: return kUtf32LEMark;
    case TextEncoding::Utf32BE: return kUtf32BEMark;
    case TextEncoding::Ansi: break;
  }
  return {};
}

void TextDecoder::Decode(std::string_view bytes, std::string& out) {
  switch (encoding_) {
    case TextEncoding::Ansi: out.append(bytes); return;
    case TextEncoding::Utf8: DecodeUtf8(bytes, out); return;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: DecodeUtf16(bytes, out); return;
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE: DecodeUtf32(bytes, out); return;
  }
}

void TextDecoder::DecodeUtf8(std::string_view bytes, std::string& out) {
  // Hold back a sequence that the chunk cuts off: at most three bytes from the end.
  std::string joined;
  // joined is declared outside this block because bytes views it until the end of the function.
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes);
    bytes = joined;
    pending_.clear();
  }
  const std::size_t end = Utf8WholeEnd(bytes);
  out += AnsiFromUtf8(bytes.substr(0, end));
  // For "ä" (C3 A4) cut after C3, the C3 waits here and is put before the A4 of the next chunk.
  pending_.assign(bytes.substr(end));
}

void TextDecoder::DecodeUtf16(std::string_view bytes, std::string& out) {
  const bool little = encoding_ == TextEncoding::Utf16LE;
  std::size_t i = 0;
  auto unitAt = [&](unsigned char a, unsigned char b) {
    return static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b));
  };
  auto take = [&](char16_t unit) {
    // A first half is waiting. If this unit completes it, both go out in one call; if not, the
    // half becomes '?' and the unit is then handled on its own, so D83D 0041 gives "?A".
    if (highSurrogate_ != 0) {
      const char16_t pair[2] = {highSurrogate_, unit};
      const bool isPair = unit >= 0xDC00 && unit < 0xE000;
      highSurrogate_ = 0;
      if (isPair) {
        out += AnsiFromUtf16(std::u16string_view(pair, 2));
        return;
      }
      out += '?';
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
      highSurrogate_ = unit;
    } else {
      out += AnsiFromUtf16(std::u16string_view(&unit, 1));
    }
  };
  // The odd byte of the last chunk pairs with the first of this one, so the loop then starts at
  // index 1. An empty chunk leaves the waiting byte where it is.
  if (!pending_.empty() && !bytes.empty()) {
    take(unitAt(static_cast<unsigned char>(pending_[0]), static_cast<unsigned char>(bytes[0])));
    pending_.clear();
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2) {
    take(unitAt(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])));
  }
  if (i < bytes.size()) pending_.assign(1, bytes[i]);
}

void TextDecoder::DecodeUtf32(std::string_view bytes, std::string& out) {
  // Whole units from what the last chunk left and this one; the rest waits.
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_ + std::string(bytes);
    bytes = joined;
  }
  const bool little = encoding_ == TextEncoding::Utf32LE;
  std::size_t i = 0;
  for (; i + 3 < bytes.size(); i += 4) {
    char32_t code = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // The highest byte is taken first, which little-endian stores last: E4 00 00 00 is read from
      // index 3 down to 0 and gives U+00E4.
      const auto byte = static_cast<unsigned char>(bytes[i + (little ? 3 - k : k)]);
      code = (code << 8) | byte;
    }
    // Beyond Unicode or a surrogate: no character.
    out += code > 0x10FFFF || (code >= 0xD800 && code < 0xE000) ? '?' : AnsiFromCodePoint(code);
  }
  pending_.assign(bytes.substr(i));
}

// A UTF-16 text can end in both a lone first half and an odd byte, which gives two '?'. Clearing
// the state makes a second call add nothing.
void TextDecoder::Finish(std::string& out) {
  if (!pending_.empty()) {
    if (encoding_ == TextEncoding::Utf8) {
      out += AnsiFromUtf8(pending_);
    } else {
      out += '?';
    }
  }
  if (highSurrogate_ != 0) out += '?';
  pending_.clear();
  highSurrogate_ = 0;
}

std::string EncodeAnsi(std::string_view ansi, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi: return std::string(ansi);
    case TextEncoding::Utf8: return Utf8FromAnsi(ansi);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      std::string out;
      const bool little = encoding == TextEncoding::Utf16LE;
      for (char16_t unit : Utf16FromAnsi(ansi)) {
        const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
        out += little ? lo : hi;
        out += little ? hi : lo;
      }
      return out;
    }
    case TextEncoding::Utf32LE:
    case TextEncoding::Utf32BE: {
      std::string out;
      const bool little = encoding == TextEncoding::Utf32LE;
      for (const unsigned char byte : ansi) {
        const char32_t code = CodePointFromAnsi(byte);
        // The cast keeps the low eight bits of each shift: U+00E4 becomes E4 00 00 00 in
        // little-endian and 00 00 00 E4 in big-endian.
        for (std::size_t k = 0; k < 4; ++k) out += static_cast<char>(code >> (8 * (little ? k : 3 - k)));
      }
      return out;
    }
  }
  return {};
}

}  // namespace lexmora
