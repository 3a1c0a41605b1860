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

namespace lexmora {

// Offsets of the first two TABs within a line; npos where the line has fewer.
struct LineTabs {
  std::size_t first = std::string_view::npos;
  std::size_t second = std::string_view::npos;
};

// Splits text that arrives in chunks. Each complete line is handed to the sink as
// sink(std::string_view line, LineTabs tabs); the view is valid only during the call.
// A CR at the end of a chunk is held until the next chunk shows whether an LF follows.
class LineSplitter {
 public:
  template <typename Sink>
  void Feed(std::string_view chunk, Sink&& sink) {
    const char* data = chunk.data();
    const std::size_t size = chunk.size();
    std::size_t start = 0;  // where the current line begins within this chunk
    if (afterCr_ && size > 0) {
      if (data[0] == '\n') start = 1;
      afterCr_ = false;
    }
    for (std::size_t i = NextControl(data, start, size); i < size; i = NextControl(data, i, size)) {
      const char c = data[i];
      if (c == '\t') {
        NoteTab(partial_.size() + (i - start));
      } else if (c == '\n' || c == '\r') {
        Emit(std::string_view(data + start, i - start), sink);
        if (c == '\r') {
          if (i + 1 == size) {
            afterCr_ = true;
          } else if (data[i + 1] == '\n') {
            ++i;
          }
        }
        start = i + 1;
      }
      ++i;
    }
    partial_.append(data + start, size - start);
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
  // The first index from i on whose byte is TAB, LF, CR or another byte below 14;
  // size when there is none. Eight bytes at a time: a byte below 14 sets its high bit
  // in (x - 0x0E..) & ~x, and the lowest such bit marks exactly the first one.
  static std::size_t NextControl(const char* data, std::size_t i, std::size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= size; i += 8) {
        std::uint64_t x;
        std::memcpy(&x, data + i, 8);
        const std::uint64_t found = (x - 0x0E0E0E0E0E0E0E0Eull) & ~x & 0x8080808080808080ull;
        if (found != 0) return i + (std::countr_zero(found) >> 3);
      }
    }
    while (i < size && static_cast<unsigned char>(data[i]) > '\r') ++i;
    return i;
  }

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
