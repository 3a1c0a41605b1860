#pragma once
// Splitting text into lines the way every text file of the program is read: at CR LF,
// at a lone CR and at a lone LF; a break at the very end adds no empty line.
//
// The splitter looks at every byte once, so it also notes where the first two TABs of
// each line stand: the tagged-list rules need exactly those, and finding them in the
// same pass keeps recombination close to the speed of the disk.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lexmora {

// Byte masks over wide words: bit i stands for byte i. SSE2 is part of every x86-64
// processor, AVX2 of most; elsewhere eight bytes at a time in a 64-bit word do the same,
// exactly (the portable forms are always there, and a test holds all to the same masks).
namespace bytes {

// Where 64 bytes hold TABs, and where CRs or LFs.
struct TabsAndBreaks {
  std::uint64_t tabs;
  std::uint64_t breaks;
  bool operator==(const TabsAndBreaks&) const = default;
};

namespace portable {

// 0x80 in each byte of v that is zero, and nothing else: unlike the usual shortcut, no
// borrow from a zero byte marks the byte above it.
constexpr std::uint64_t ZeroBytes(std::uint64_t v) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((v & kLow7) + kLow7) | v | kLow7);
}
// The high bits of the eight bytes, gathered into the low eight bits (byte 0 in bit 0).
constexpr std::uint64_t GatherHighBits(std::uint64_t highBits) {
  return ((highBits >> 7) * 0x0102040810204080ull) >> 56;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ull;

inline std::uint64_t LoadLittleEndian(const char* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, 8);
  } else {
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  }
  return v;
}
// Where the eight bytes at p equal c.
inline std::uint64_t Equal8(const char* p, char c) {
  return GatherHighBits(ZeroBytes(LoadLittleEndian(p) ^ (static_cast<unsigned char>(c) * kOnes)));
}

inline TabsAndBreaks TabsAndBreaks64(const char* p) {
  TabsAndBreaks found{0, 0};
  for (int i = 0; i < 8; ++i) {
    found.tabs |= Equal8(p + 8 * i, '\t') << (8 * i);
    found.breaks |= (Equal8(p + 8 * i, '\n') | Equal8(p + 8 * i, '\r')) << (8 * i);
  }
  return found;
}
inline std::uint32_t Equal16(const char* p, char c) {
  return static_cast<std::uint32_t>(Equal8(p, c) | Equal8(p + 8, c) << 8);
}

}  // namespace portable

// Where the 64 bytes at p hold TABs, and where CRs or LFs.
inline TabsAndBreaks TabsAndBreaks64(const char* p) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const auto bits = [](__m128i hit, int i) {
    return std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(hit))} << (16 * i);
  };
  TabsAndBreaks found{0, 0};
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    found.tabs |= bits(_mm_cmpeq_epi8(x, tab), i);
    found.breaks |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)), i);
  }
  return found;
#else
  return portable::TabsAndBreaks64(p);
#endif
}

#if defined(__GNUC__) && defined(__x86_64__)
#define LEXMORA_WIDE_BYTES 1
// Whether the processor has AVX2 and BMI2, as most x86-64 processors of the last decade
// have, though not all: code compiled for them runs only after a yes.
inline bool HasWideBytes() {
  static const bool has =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return has;
}

// TabsAndBreaks64 32 bytes at a time, for a processor with AVX2.
[[gnu::target("avx2")]] inline TabsAndBreaks TabsAndBreaks64Wide(const char* p) {
  const __m256i tab = _mm256_set1_epi8('\t');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  TabsAndBreaks found{0, 0};
  for (int i = 0; i < 2; ++i) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    const __m256i breaks = _mm256_or_si256(_mm256_cmpeq_epi8(x, lf), _mm256_cmpeq_epi8(x, cr));
    found.tabs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, tab)))}
                  << (32 * i);
    found.breaks |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(breaks))} << (32 * i);
  }
  return found;
}
#else
inline bool HasWideBytes() { return false; }
#endif

// The same for the last size (< 64) bytes of a text, of which no more may be read.
inline TabsAndBreaks TabsAndBreaksOfTail(const char* p, std::size_t size) {
  char tail[64] = {};  // zero bytes are neither TAB nor break
  std::memcpy(tail, p, size);
  return TabsAndBreaks64(tail);
}

// Where the 16 bytes at p equal c.
inline std::uint32_t Equal16(const char* p, char c) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c))));
#else
  return portable::Equal16(p, c);
#endif
}

}  // namespace bytes

// For each byte value, the places of its set bits (in the order of the bits, the rest
// zero) and how many there are: eight bits of a mask turn into places with one load.
struct BitPlaceTable {
  std::uint8_t places[256][8];
  std::uint8_t counts[256];
};
inline constexpr BitPlaceTable kBitPlaces = [] {
  BitPlaceTable table{};
  for (int value = 0; value < 256; ++value) {
    int count = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (value >> bit & 1) table.places[value][count++] = static_cast<std::uint8_t>(bit);
    }
    table.counts[value] = static_cast<std::uint8_t>(count);
  }
  return table;
}();

// Walks the TABs, CRs and LFs of [begin, end) in order. The bytes are looked at 64 at a
// time, and the places found are written to a list, 256 bytes' worth at a time, eight
// bits of a mask with one table load and one store, without a branch: taking the next
// place is then a load, rather than a test per byte or a branch per place. Reads nothing
// at or after end.
//
// The list lives with the caller and the scanner is a few pointers that only its own
// inline code touches: kept on the caller's stack they stay in registers, which they
// could not if the output written byte by byte might be them.
class TabAndBreakScanner {
 public:
  static constexpr std::size_t kWindows = 4;  // 64 bytes each: places fit in a byte
  using Places = std::uint8_t[64 * kWindows + 8];

  TabAndBreakScanner(const char* begin, const char* end, Places& places)
      : base_(begin), next_(begin), end_(end), at_(places), stop_(places), places_(places) {}

  // The next TAB, CR or LF; end when none is left (and again on every later call).
  const char* Next() {
    if (at_ == stop_) [[unlikely]] *this = Refilled(*this);
    return base_ + *at_++;
  }

 private:
  // Taken by value and given back: the scanner's address never leaves its caller. Out of
  // line, so that Next stays small enough to be inlined everywhere.
  [[gnu::noinline]] static TabAndBreakScanner Refilled(TabAndBreakScanner scanner) {
    std::uint8_t* const places = scanner.places_;
    std::uint8_t* stop = places;
    while (stop == places) {
      scanner.base_ = scanner.next_;
      if (scanner.next_ == scanner.end_) {
        // end itself: the only place left, whose offset from base_ is 0
        *stop++ = 0;
        break;
      }
      for (unsigned window = 0; window < kWindows && scanner.next_ != scanner.end_; ++window) {
        const std::size_t left = static_cast<std::size_t>(scanner.end_ - scanner.next_);
        const bytes::TabsAndBreaks marks =
            left >= 64 ? bytes::TabsAndBreaks64(scanner.next_) : bytes::TabsAndBreaksOfTail(scanner.next_, left);
        scanner.next_ += left >= 64 ? 64 : left;
        const std::uint64_t bits = marks.tabs | marks.breaks;
        for (unsigned part = 0; part < 8; ++part) {
          const unsigned value = static_cast<unsigned>(bits >> (8 * part)) & 0xFF;
          // Each of the eight bytes gets the same offset added; none passes 255.
          std::uint64_t found;
          std::memcpy(&found, kBitPlaces.places[value], 8);
          found += (64 * window + 8 * part) * 0x0101010101010101ull;
          std::memcpy(stop, &found, 8);
          stop += kBitPlaces.counts[value];
        }
      }
    }
    scanner.at_ = places;
    scanner.stop_ = stop;
    return scanner;
  }

  const char* base_;  // where the places count from
  const char* next_;  // the first byte not yet looked at
  const char* end_;
  const std::uint8_t* at_;  // the next place to take
  const std::uint8_t* stop_;
  std::uint8_t* places_;
};

// Offsets of the first two TABs within a line; npos where the line has fewer.
struct LineTabs {
  std::size_t first = std::string_view::npos;
  std::size_t second = std::string_view::npos;
};

// Splits text that arrives in chunks. Each complete line is handed to the sink as
// sink(std::string_view line, LineTabs tabs); the view is valid only during the call.
// A CR at the end of a chunk is held until the next chunk shows whether an LF follows.
// Time is linear in the text, however long its lines.
class LineSplitter {
 public:
  template <typename Sink>
  void Feed(std::string_view chunk, Sink&& sink) {
    const char* data = chunk.data();
    const char* end = data + chunk.size();
    const char* start = data;  // where the current line begins within this chunk
    if (afterCr_ && start != end) {
      if (*start == '\n') ++start;
      afterCr_ = false;
    }
    TabAndBreakScanner::Places places;
    TabAndBreakScanner scanner(start, end, places);
    for (const char* at = scanner.Next(); at != end; at = scanner.Next()) {
      if (*at == '\t') {
        NoteTab(partial_.size() + static_cast<std::size_t>(at - start));
        continue;
      }
      Emit(std::string_view(start, static_cast<std::size_t>(at - start)), sink);
      start = at + 1;
      if (*at == '\r') {
        if (start == end) {
          afterCr_ = true;
        } else if (*start == '\n') {
          scanner.Next();  // that LF
          ++start;
        }
      }
    }
    partial_.append(start, static_cast<std::size_t>(end - start));
  }

  // Hands over the last line when the text does not end with a break.
  template <typename Sink>
  void Finish(Sink&& sink) {
    if (!partial_.empty()) sink(std::string_view(partial_), tabs_);
    partial_.clear();
    tabs_ = {};
    afterCr_ = false;
  }

 private:
  void NoteTab(std::size_t offset) {
    if (tabs_.first == std::string_view::npos) {
      tabs_.first = offset;
    } else if (tabs_.second == std::string_view::npos) {
      tabs_.second = offset;
    }
  }

  template <typename Sink>
  void Emit(std::string_view tail, Sink& sink) {
    if (partial_.empty()) {
      sink(tail, tabs_);
    } else {
      partial_.append(tail);
      sink(std::string_view(partial_), tabs_);
      partial_.clear();
    }
    tabs_ = {};
  }

  std::string partial_;
  LineTabs tabs_;
  bool afterCr_ = false;
};

std::vector<std::string> SplitLines(std::string_view text);

}  // namespace lexmora
