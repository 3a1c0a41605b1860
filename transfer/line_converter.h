#pragma once
// The transfer rules over whole lines of bytes, written by pointer into a buffer the
// caller has sized: the inner loop of every fast path (file blocks and streams). Gives
// byte for byte what AppendLine gives, which stays the plain statement of the rules.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/line_splitter.h"
#include "stream_transfer.h"

namespace lexmora {

// The first bytes of the lemmas that a token may replace ("<unknown>", "@card@", "@ord@",
// "CARD"): the test that settles nearly every lemma at once, whatever its length.
inline constexpr std::array<bool, 256> kMayBeReplacedByToken = [] {
  std::array<bool, 256> first{};
  first[static_cast<unsigned char>('<')] = true;
  first[static_cast<unsigned char>('@')] = true;
  first[static_cast<unsigned char>('C')] = true;
  return first;
}();

class LineConverter {
 public:
  // Bytes after the output a line may need beyond its own: short pieces are moved 16
  // bytes at a time, and a few more cost nothing.
  static constexpr std::size_t kOutputSlack = 64;
  // Bytes after the input that may be read, when the caller has them (a file's blocks):
  // then no wide read of a line needs a test first. Without them (a stream's chunks),
  // each is tested, and pieces near the end are moved byte for byte.
  static constexpr std::size_t kInputSlack = 64;

  LineConverter(MembershipCache& cache, const TransferOptions& options)
      : cache_(cache),
        options_(options),
        micro_(options.microSign),
        microLength_(std::strlen(options.microSign)),
        microFactor_(microLength_ > 1 ? microLength_ : 1),
        perByte_(11 + 5 * microFactor_),
        barMask_(options.microForBar ? 0xFFFFu : 0u) {}

  // Room enough for a line of that many bytes (its break not counted): five pieces, each
  // a blank, a field at most as long as the line (every "|" written as "µ"), a "_" and
  // the tag; a sentence break; the slack.
  std::size_t Bound(std::size_t lineLength) const { return (lineLength + 1) * perByte_ + kOutputSlack; }

  struct Result {
    const char* in;  // where the first line not converted begins (end when all were)
    char* out;       // the end of what was written
    bool outputFull;  // stopped before a line whose Bound did not fit before outEnd
    bool crAtEnd;     // the last line converted ended with a CR at end: an LF may follow
  };

  // Converts the lines of [in, end): every line that ends with a break, and with final
  // the last one without one too. Bytes up to readable (at least end) may be read.
  // atLineStart is as AppendLine has it.
  Result Convert(const char* in, const char* end, const char* readable, char* out, const char* outEnd, bool final,
                 bool& atLineStart) {
    // With the slack after end readable, every wide read of a line is too: no test for it.
    return readable - end >= static_cast<std::ptrdiff_t>(kInputSlack)
               ? ConvertLines<true>(in, end, readable, out, outEnd, final, atLineStart)
               : ConvertLines<false>(in, end, readable, out, outEnd, final, atLineStart);
  }

 private:
  // Whether count bytes from from may be read.
  template <bool kPadded>
  static bool CanRead(const char* from, std::size_t count, const char* readable) {
    return kPadded || readable - from >= static_cast<std::ptrdiff_t>(count);
  }

  template <bool kPadded>
  Result ConvertLines(const char* in, const char* end, const char* readable, char* out, const char* outEnd,
                      bool final, bool& atLineStart) {
    const bool sentences = options_.sentencePerLine;
    // A line that ends at or before fits has room: a byte of a line, its break included,
    // writes at most perByte_ bytes. One test per line, rather than a bound worked out.
    const char* fits = FitsUpTo(in, out, outEnd);
    while (in != end) {
      // The line's first two TABs and its break (or end): from 32 bytes at its start for
      // most lines, else by walking on.
      const char* tab1 = nullptr;
      const char* tab2 = nullptr;
      const char* at;
      const std::size_t left = static_cast<std::size_t>(end - in);
      const bytes::TabsAndBreaks masks =
          CanRead<kPadded>(in, 32, readable) ? bytes::TabsAndBreaks32(in) : bytes::TabsAndBreaks{0, 0};
      const std::uint32_t breaks = masks.breaks & (left >= 32 ? ~0u : (1u << left) - 1);
      if (breaks != 0) [[likely]] {
        const int length = std::countr_zero(breaks);
        at = in + length;
        std::uint32_t tabs = masks.tabs & ((1u << length) - 1);
        if (tabs != 0) {
          tab1 = in + std::countr_zero(tabs);
          tabs &= tabs - 1;
          if (tabs != 0) tab2 = in + std::countr_zero(tabs);
        }
      } else {
        const LongFields found = FindFields(in, end);
        tab1 = found.tab1;
        tab2 = found.tab2;
        at = found.at;
      }
      // at is the line's break, or end.
      const char* next = at + 1;
      bool crAtEnd = false;
      if (at == end) {
        if (!final) break;
        next = end;
      } else if (*at == '\r') {
        if (next == end) {
          crAtEnd = !final;
        } else if (*next == '\n') {
          ++next;
        }
      }
      if (next > fits) [[unlikely]] {
        fits = FitsUpTo(in, out, outEnd);
        if (next > fits) return {in, out, true, false};
      }
      Fields line;
      if (tab2 != nullptr) [[likely]] {
        line = {in, static_cast<std::size_t>(tab1 - in), tab1 + 1, static_cast<std::size_t>(tab2 - tab1 - 1), tab2 + 1,
                static_cast<std::size_t>(at - tab2 - 1)};
      } else if (tab1 != nullptr) {
        line = {in, static_cast<std::size_t>(tab1 - in), at, 0, tab1 + 1, static_cast<std::size_t>(at - tab1 - 1)};
      } else {
        line = {in, 0, at, 0, in, static_cast<std::size_t>(at - in)};
      }
      out = WriteLine<kPadded>(out, line, readable, atLineStart, sentences);
      in = next;
      if (crAtEnd) return {in, out, false, true};
    }
    return {in, out, false, false};
  }

 public:
  // The lemma of a line is replaced by its token: "<unknown>" in any letter case,
  // "@card@", "CARD" and "@ord@", as the options say. The first byte and the length
  // decide before any comparison.
  bool ReplacedByToken(const char* lemma, std::size_t length) const {
    if (length == 0 || !kMayBeReplacedByToken[static_cast<unsigned char>(lemma[0])]) [[likely]] return false;
    return ReplacedByTokenSlow(lemma, length);
  }
  [[gnu::noinline]] bool ReplacedByTokenSlow(const char* lemma, std::size_t length) const {
    switch (lemma[0]) {
      case '<':
        return options_.tokenForUnknown && length == 9 && IsUnknown(lemma);
      case '@':
        return options_.conserveNumbers &&
               ((length == 6 && std::memcmp(lemma, "@card@", 6) == 0) ||
                (length == 5 && std::memcmp(lemma, "@ord@", 5) == 0));
      case 'C':
        return options_.conserveNumbers && length == 4 && std::memcmp(lemma, "CARD", 4) == 0;
      default:
        return false;
    }
  }

  const char* MicroSign() const { return micro_; }
  std::size_t MicroLength() const { return microLength_; }

 private:
  struct Fields {
    const char* token;
    std::size_t tokenLength;
    const char* pos;
    std::size_t posLength;
    const char* lemma;
    std::size_t lemmaLength;
  };

  // Writes a line's pieces, and with sentences its break.
  template <bool kPadded>
  [[gnu::always_inline]] char* WriteLine(char* out, const Fields& line, const char* readable, bool& atLineStart,
                                         bool sentences) {
    const std::uint8_t membership = CanRead<kPadded>(line.pos, 8, readable)
                                        ? cache_.OfReadable(line.pos, line.posLength)
                                        : cache_.Of({line.pos, line.posLength});
    char* const start = out;
    if (membership == kInLemma || membership == kInLemmaPos) [[likely]] {
      // What nearly every tag of every table does, without a branch on which of the two.
      *out = ' ';
      char* const after = PutLemma<kPadded>(out + 1, line, readable);
      *after = '_';
      if (line.posLength <= 8 && CanRead<kPadded>(line.pos, 8, readable)) [[likely]] {
        std::memcpy(after + 1, line.pos, 8);
      } else {
        std::memcpy(after + 1, line.pos, line.posLength);
      }
      const bool withPos = membership == kInLemmaPos;
      // An empty lemma leaves no blank, unless its tag follows.
      out = withPos ? after + 1 + line.posLength : after == out + 1 ? out : after;
    } else if (membership != 0) {
      out = WritePieces(out, line, membership, readable);
    }
    if (sentences) {
      if (out != start) {
        if (atLineStart) {
          std::memmove(start, start + 1, static_cast<std::size_t>(out - start - 1));
          --out;
        }
        atLineStart = false;
      }
      if (line.posLength == 2 && line.pos[0] == '$' && line.pos[1] == '.') {
        *out++ = '\n';
        atLineStart = true;
      }
    }
    return out;
  }

  // Where the lines that end at or before it surely fit in the output.
  const char* FitsUpTo(const char* in, const char* out, const char* outEnd) const {
    const std::size_t room = static_cast<std::size_t>(outEnd - out);
    return room <= kOutputSlack ? in : in + (room - kOutputSlack) / perByte_;
  }

  // A line's first two TABs, and its break or end, when it is longer than 32 bytes.
  struct LongFields {
    const char* tab1;
    const char* tab2;
    const char* at;
  };
  [[gnu::noinline]] static LongFields FindFields(const char* in, const char* end) {
    TabAndBreakScanner::Places places;
    TabAndBreakScanner scanner(in, end, places);
    LongFields found{nullptr, nullptr, scanner.Next()};
    if (found.at != end && *found.at == '\t') {
      found.tab1 = found.at;
      found.at = scanner.Next();
      if (found.at != end && *found.at == '\t') {
        found.tab2 = found.at;
        do found.at = scanner.Next();
        while (found.at != end && *found.at == '\t');
      }
    }
    return found;
  }

  // "<unknown>" whatever the case of its letters; the first byte is known to be "<".
  static bool IsUnknown(const char* s) {
    // c | 0x20 equals a lower-case letter only for that letter and its capital.
    return s[8] == '>' && (s[1] | 0x20) == 'u' && (s[2] | 0x20) == 'n' && (s[3] | 0x20) == 'k' &&
           (s[4] | 0x20) == 'n' && (s[5] | 0x20) == 'o' && (s[6] | 0x20) == 'w' && (s[7] | 0x20) == 'n';
  }

  template <bool kPadded = false>
  static char* Put(char* out, const char* from, std::size_t length, const char* readable) {
    if (length <= 16 && CanRead<kPadded>(from, 16, readable)) {
      std::memcpy(out, from, 16);
    } else {
      std::memcpy(out, from, length);
    }
    return out + length;
  }

  [[gnu::noinline]] char* PutReplacingBars(char* out, const char* from, std::size_t length) const {
    const char* const end = from + length;
    for (const void* bar; (bar = std::memchr(from, '|', static_cast<std::size_t>(end - from))) != nullptr;) {
      const char* at = static_cast<const char*>(bar);
      std::memcpy(out, from, static_cast<std::size_t>(at - from));
      out += at - from;
      std::memcpy(out, micro_, microLength_);
      out += microLength_;
      from = at + 1;
    }
    std::memcpy(out, from, static_cast<std::size_t>(end - from));
    return out + (end - from);
  }

  // The lemma as the rules resolve it.
  template <bool kPadded = false>
  char* PutLemma(char* out, const Fields& line, const char* readable) const {
    if (ReplacedByToken(line.lemma, line.lemmaLength)) [[unlikely]] {
      return Put<kPadded>(out, line.token, line.tokenLength, readable);
    }
    if (line.lemmaLength <= 16 && CanRead<kPadded>(line.lemma, 16, readable)) [[likely]] {
      // The move and the search for "|" look at the same 16 bytes.
      std::memcpy(out, line.lemma, 16);
      if ((bytes::Equal16(line.lemma, '|') & barMask_ & ((1u << line.lemmaLength) - 1)) == 0) [[likely]] {
        return out + line.lemmaLength;
      }
      return PutReplacingBars(out, line.lemma, line.lemmaLength);
    }
    if (!options_.microForBar || std::memchr(line.lemma, '|', line.lemmaLength) == nullptr) {
      std::memcpy(out, line.lemma, line.lemmaLength);
      return out + line.lemmaLength;
    }
    return PutReplacingBars(out, line.lemma, line.lemmaLength);
  }

  [[gnu::noinline]] char* WritePieces(char* out, const Fields line, std::uint8_t membership,
                                      const char* readable) const {
    if (membership & kInLemmaPos) {
      *out++ = ' ';
      out = PutLemma(out, line, readable);
      *out++ = '_';
      out = Put(out, line.pos, line.posLength, readable);
    }
    if (membership & kInTokenPos) {
      *out++ = ' ';
      out = Put(out, line.token, line.tokenLength, readable);
      *out++ = '_';
      out = Put(out, line.pos, line.posLength, readable);
    }
    if ((membership & kInToken) && line.tokenLength != 0) {
      *out++ = ' ';
      out = Put(out, line.token, line.tokenLength, readable);
    }
    if (membership & kInLemma) {
      *out = ' ';
      char* after = PutLemma(out + 1, line, readable);
      out = after == out + 1 ? out : after;
    }
    if ((membership & kInPos) && line.posLength != 0) {
      *out++ = ' ';
      out = Put(out, line.pos, line.posLength, readable);
    }
    return out;
  }

  MembershipCache& cache_;
  const TransferOptions& options_;
  const char* micro_;
  std::size_t microLength_;
  std::size_t microFactor_;  // how many bytes a byte of a field can become
  std::size_t perByte_;      // the most a byte of a line can write (see Bound)
  std::uint32_t barMask_;  // the bytes whose "|" are replaced: all, or none
};

}  // namespace lexmora
