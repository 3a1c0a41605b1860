#pragma once
// The transfer rules over whole lines of bytes, written by pointer into a buffer the
// caller has sized: the inner loop of every fast path (file blocks and streams). Gives
// byte for byte what AppendLine gives, which stays the plain statement of the rules.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "corpus_format.h"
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

// For each length up to 16, the mask of that many first bytes.
inline constexpr std::array<std::uint32_t, 17> kFirstBytes = [] {
  std::array<std::uint32_t, 17> masks{};
  for (std::size_t length = 0; length <= 16; ++length) masks[length] = (std::uint32_t{1} << length) - 1;
  return masks;
}();

class LineConverter {
 public:
  // Bytes after the output a line may need beyond its own: short pieces are moved 16
  // bytes at a time, and a few more cost nothing.
  static constexpr std::size_t kOutputSlack = 64;
  // Bytes after the input that may be read, zeroes, when the caller has them (a file's
  // blocks): then no wide read of a line needs a test first, and no byte after the end
  // looks like a break. Without them (a stream's chunks), each read is tested, and pieces
  // near the end are moved byte for byte.
  static constexpr std::size_t kInputSlack = 64;

  // wideBytes chooses the loop for AVX2 where there is one (a choice for tests).
  LineConverter(MembershipCache& cache, const TransferOptions& options, bool wideBytes = bytes::HasWideBytes())
      : cache_(cache),
        options_(options),
        micro_(options.microSign),
        microLength_(std::strlen(options.microSign)),
        microFactor_(microLength_ > 1 ? microLength_ : 1),
        perByte_(11 + 5 * microFactor_),
        wideBytes_(wideBytes) {
    // Lines of the empty tag leave the quick path, so only they are looked at for markup
    // and for paragraph marks.
    if (options.keepMarkup) cache.MarkMarkupTag();
    if (options.keepParagraphs) cache.MarkParagraphMarkTag();
  }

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
  // the last one without one too. Bytes up to readable (at least end) may be read; when
  // they are kInputSlack or more, the first kInputSlack of them are zeroes. state is as
  // AppendLine has it.
  Result Convert(const char* in, const char* end, const char* readable, char* out, const char* outEnd, bool final,
                 LineState& state) {
    // With the slack after end readable, every wide read of a line is too: no test for it.
    if (readable - end < static_cast<std::ptrdiff_t>(kInputSlack)) {
      return ConvertLines<false>(in, end, readable, out, outEnd, final, state);
    }
#if defined(LEXMORA_WIDE_BYTES)
    if (wideBytes_) return ConvertLinesWide(in, end, readable, out, outEnd, final, state);
#endif
    return ConvertLines<true>(in, end, readable, out, outEnd, final, state);
  }

 private:
  // Whether count bytes from from may be read.
  template <bool kPadded>
  static bool CanRead(const char* from, std::size_t count, const char* readable) {
    return kPadded || readable - from >= static_cast<std::ptrdiff_t>(count);
  }

#if defined(LEXMORA_WIDE_BYTES)
  // The padded loop for a processor with AVX2 and BMI2: 32 bytes a compare, and bit
  // operations of one instruction. Everything it calls that can be is inlined, so compiled
  // for them too.
  [[gnu::target("avx2,bmi,bmi2"), gnu::flatten]] Result ConvertLinesWide(const char* in, const char* end,
                                                                          const char* readable, char* out,
                                                                          const char* outEnd, bool final,
                                                                          LineState& state) {
    return ConvertLines<true, true>(in, end, readable, out, outEnd, final, state);
  }
#endif

  template <bool kPadded, bool kWide = false>
  Result ConvertLines(const char* in, const char* end, const char* readable, char* out, const char* outEnd,
                      bool final, LineState& state) {
    // Whether a line's output may need a break before or after it (one test a line).
    const bool textBreaks = options_.sentencePerLine || options_.keepParagraphs;
    const char* const begin = in;
    // A line that ends at or before fits has room: a byte of a line, its break included,
    // writes at most perByte_ bytes.
    const char* fits = FitsUpTo(in, out, outEnd);
    while (in != end) {
      // The TABs and breaks of the 64 bytes from the first line not converted. The lines
      // that end within them are taken by their bits, one after the other: where a line
      // starts never waits for a search of its own bytes.
      const char* const window = in;
      const std::size_t left = static_cast<std::size_t>(end - in);
      bytes::TabsAndBreaks marks;
      if constexpr (kWide) {
#if defined(LEXMORA_WIDE_BYTES)
        marks = bytes::TabsAndBreaks64Wide(in);
#endif
      } else {
        marks = CanRead<kPadded>(in, 64, readable) ? bytes::TabsAndBreaks64(in) : bytes::TabsAndBreaksOfTail(in, left);
      }
      // Zeroes after the end hold no break.
      std::uint64_t breaks =
          kPadded || left >= 64 ? marks.breaks : marks.breaks & ((std::uint64_t{1} << left) - 1);
      std::uint64_t tabs = marks.tabs;
      // A line that ends within the window is followed by one that starts at most 65
      // bytes after the window's start: when that fits, so do all of them.
      constexpr std::ptrdiff_t kLastNext = 65;
      if (breaks != 0 && fits - window < kLastNext) fits = FitsUpTo(in, out, outEnd);
      if (breaks != 0 && fits - window >= kLastNext) [[likely]] {
        do {
          const unsigned offset = static_cast<unsigned>(std::countr_zero(breaks));
          breaks &= breaks - 1;
          const char* const at = window + offset;
          std::uint64_t lineTabs = tabs & ((std::uint64_t{1} << offset) - 1);
          tabs ^= lineTabs;
          const char* tab1 = nullptr;
          const char* tab2 = nullptr;
          if (lineTabs != 0) [[likely]] {
            tab1 = window + std::countr_zero(lineTabs);
            lineTabs &= lineTabs - 1;
            if (lineTabs != 0) [[likely]] tab2 = window + std::countr_zero(lineTabs);
          }
          // A CR LF is one break: its LF's bit goes too, unless it lies past the window
          // (then none is left). The zeroes after the end never make one. A branch, not a
          // sum: where the next line starts must not wait for these bytes to be loaded.
          const char* next = at + 1;
          if (CanRead<kPadded>(at, 2, readable) ? std::memcmp(at, "\r\n", 2) == 0
                                                : next != end && at[0] == '\r' && at[1] == '\n') {
            ++next;
            breaks &= breaks - 1;
          }
          out = WriteLine<kPadded>(out, FieldsOf(in, tab1, tab2, at), readable, state, textBreaks);
          in = next;
        } while (breaks != 0);
        continue;
      }
      // One line alone: one with no break within 64 bytes of its start (a long line, or
      // the last one), or one for which the output may have no room.
      const LongFields found = FindFields(in, end);
      const char* next = found.at + 1;
      if (found.at == end) {
        if (!final) break;
        next = end;
      } else if (*found.at == '\r' && next != end && *next == '\n') {
        ++next;
      }
      if (next > fits) {
        fits = FitsUpTo(in, out, outEnd);
        if (next > fits) return {in, out, true, false};
      }
      out = WriteLine<kPadded>(out, FieldsOf(in, found.tab1, found.tab2, found.at), readable, state, textBreaks);
      in = next;
    }
    // A CR that ends the text may have its LF in what comes next.
    return {in, out, false, !final && in == end && in != begin && end[-1] == '\r'};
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

  // The fields of the line [in, at) whose first two TABs are tab1 and tab2, nullptr
  // where it has fewer: without two, the tag is empty, and without one the token too.
  static Fields FieldsOf(const char* in, const char* tab1, const char* tab2, const char* at) {
    if (tab2 != nullptr) [[likely]] {
      return {in, static_cast<std::size_t>(tab1 - in), tab1 + 1, static_cast<std::size_t>(tab2 - tab1 - 1), tab2 + 1,
              static_cast<std::size_t>(at - tab2 - 1)};
    }
    if (tab1 != nullptr) return {in, static_cast<std::size_t>(tab1 - in), at, 0, tab1 + 1, static_cast<std::size_t>(at - tab1 - 1)};
    return {in, 0, at, 0, in, static_cast<std::size_t>(at - in)};
  }

  // Writes a line's pieces, and with textBreaks the breaks of sentences and paragraphs.
  template <bool kPadded>
  [[gnu::always_inline]] char* WriteLine(char* out, const Fields& line, const char* readable, LineState& state,
                                         bool textBreaks) {
    // A tag the cache keeps, of which eight bytes may be read: one load finds it, and one
    // move writes it.
    const bool shortTag = line.posLength <= MembershipCache::kLongestKept && CanRead<kPadded>(line.pos, 8, readable);
    const std::uint8_t membership =
        shortTag ? cache_.OfShortReadable(line.pos, line.posLength) : cache_.Of({line.pos, line.posLength});
    char* const start = out;
    if (shortTag && (membership == kInLemma || membership == kInLemmaPos)) [[likely]] {
      // What nearly every tag of every table does, without a branch on which of the two:
      // the tag is written after the lemma either way, and counted or not.
      const bool withPos = membership == kInLemmaPos;
      *out = ' ';
      char* after;
      if (IsShortLemma(line.lemmaLength) && CanRead<kPadded>(line.lemma, 16, readable) &&
          !kMayBeReplacedByToken[static_cast<unsigned char>(line.lemma[0])]) [[likely]] {
        after = PutShortLemma(out + 1, line.lemma, line.lemmaLength);
      } else {
        after = PutLemma(out + 1, line, readable);
        // An empty lemma leaves no blank, unless its tag follows.
        if (after == out + 1 && !withPos) after = out;
      }
      *after = '_';
      std::memcpy(after + 1, line.pos, 8);
      out = withPos ? after + 1 + line.posLength : after;
    } else if (membership != 0) {
      if ((membership & kMayBeParagraphMark) && IsParagraphMarkLine(line)) {
        state.paragraphPending = state.wrotePiece;  // as AppendLine has it
        return out;
      }
      out = WritePieces(out, line, membership, readable);
    }
    if (textBreaks) out = WriteBreaks(start, out, line, state);
    return out;
  }

  // The breaks around the pieces of a line written from start to out, as AppendLine
  // writes them; returns the new end.
  char* WriteBreaks(char* start, char* out, const Fields& line, LineState& state) const {
    const bool sentences = options_.sentencePerLine;
    if (out != start) {
      // Every piece begins with its blank: a break takes its place, or at a line's start
      // it goes.
      if (state.paragraphPending) {
        *start = '\n';
        if (sentences && !state.atLineStart) {  // the open line ends first
          std::memmove(start + 1, start, static_cast<std::size_t>(out - start));
          ++out;
        }
        state.paragraphPending = false;
      } else if (sentences && state.atLineStart) {
        std::memmove(start, start + 1, static_cast<std::size_t>(out - start - 1));
        --out;
      }
      state.atLineStart = false;
      state.wrotePiece = true;
    }
    if (sentences && line.posLength == 2 && line.pos[0] == '$' && line.pos[1] == '.') {
      *out++ = '\n';
      state.atLineStart = true;
    }
    return out;
  }

  // A line of no token and no tag whose lemma is the paragraph mark.
  static bool IsParagraphMarkLine(const Fields& line) {
    return line.tokenLength == 0 && line.posLength == 0 && line.lemmaLength == kParagraphMark.size() &&
           std::memcmp(line.lemma, kParagraphMark.data(), kParagraphMark.size()) == 0;
  }

  // Where the lines that end at or before it surely fit in the output.
  const char* FitsUpTo(const char* in, const char* out, const char* outEnd) const {
    const std::size_t room = static_cast<std::size_t>(outEnd - out);
    return room <= kOutputSlack ? in : in + (room - kOutputSlack) / perByte_;
  }

  // A line's first two TABs, and its break or end, found by walking on from its start.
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

  // Lemmas that PutShortLemma writes, when 16 of their bytes may be read.
  static bool IsShortLemma(std::size_t length) { return length >= 1 && length <= 16; }

  // A lemma of 1 to 16 bytes, of which 16 may be read, that no token replaces: the move
  // and the search for "|" look at the same 16 bytes. A "µ" of one byte takes the place
  // of a "|" where it was moved to.
  [[gnu::always_inline]] char* PutShortLemma(char* out, const char* lemma, std::size_t length) const {
    std::memcpy(out, lemma, 16);
    std::uint32_t bars = bytes::Equal16(lemma, '|') & kFirstBytes[length];
    if (bars == 0 || !options_.microForBar) [[likely]] return out + length;
    if (microLength_ != 1) return PutReplacingBars(out, lemma, length);
    for (; bars != 0; bars &= bars - 1) out[std::countr_zero(bars)] = *micro_;
    return out + length;
  }

  // The lemma as the rules resolve it.
  [[gnu::noinline]] char* PutLemma(char* out, const Fields line, const char* readable) const {
    if (ReplacedByToken(line.lemma, line.lemmaLength)) {
      return Put(out, line.token, line.tokenLength, readable);
    }
    if (IsShortLemma(line.lemmaLength) && CanRead<false>(line.lemma, 16, readable)) {
      return PutShortLemma(out, line.lemma, line.lemmaLength);
    }
    if (!options_.microForBar || std::memchr(line.lemma, '|', line.lemmaLength) == nullptr) {
      std::memcpy(out, line.lemma, line.lemmaLength);
      return out + line.lemmaLength;
    }
    return PutReplacingBars(out, line.lemma, line.lemmaLength);
  }

  [[gnu::noinline]] char* WritePieces(char* out, const Fields line, std::uint8_t membership,
                                      const char* readable) const {
    if ((membership & kMayBeMarkup) && line.tokenLength == 0 && line.posLength == 0 && line.lemmaLength >= 2 &&
        line.lemma[0] == '<' && line.lemma[line.lemmaLength - 1] == '>') {
      *out++ = ' ';  // as IsMarkupLine has it: the line as it stands
      return Put(out, line.lemma, line.lemmaLength, readable);
    }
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
  bool wideBytes_;  // the AVX2 loop for padded blocks
};

}  // namespace lexmora
