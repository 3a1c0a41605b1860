#pragma once
// The transfer rules over a tagged list that arrives in chunks: the same bytes as
// TransferTaggedList on the whole text, with memory that does not grow with the list.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/line_splitter.h"
#include "platform/unicode_text.h"
#include "transfer_tagged_list.h"

namespace lexmora {

// The sets each tag belongs to, decided once per distinct tag, in a small direct-mapped
// table of tags of up to eight bytes (every STTS tag): fixed memory, however many
// distinct "tags" a damaged list holds. Longer tags are decided each time.
class MembershipCache {
 public:
  explicit MembershipCache(const TargetSets& sets) : sets_(sets) {}
  std::uint8_t Of(std::string_view pos);

 private:
  struct Slot {
    std::uint64_t key = 0;
    std::uint8_t length = 0xFF;  // no tag has this length: the slot is empty
    std::uint8_t membership = 0;
  };
  const TargetSets& sets_;
  std::array<Slot, 1024> slots_{};
};

// Appends the running text of a block that begins at the start of a line, as far as
// its end (a last line without a break included).
void AppendTransferredBlock(std::string& out, std::string_view block, MembershipCache& cache,
                            const TransferOptions& options);

class StreamTransfer {
 public:
  using Writer = std::function<void(std::string_view)>;

  // The sets and options are kept by reference and must outlive the converter.
  StreamTransfer(const TargetSets& sets, const TransferOptions& options, Writer writer);

  void Feed(std::string_view ansiChunk);
  // Converts a last line without a break and hands over all output still held.
  void Finish();

 private:
  void ConvertLine(std::string_view raw, LineTabs tabs);
  void FlushIfFull();

  const TransferOptions& options_;
  Writer writer_;
  LineSplitter splitter_;
  std::string out_;
  MembershipCache cache_;
  bool atLineStart_ = true;
};

// The encodings of a list and of the text made from it.
struct ListAndTextForms {
  TextEncoding list = TextEncoding::Ansi;  // the tagger's, unless the list has a mark
  TextForm text;                           // the source text's
};

// Reads a list's bytes chunk by chunk into the sink it is given.
using ChunkReader = std::function<void(const std::function<void(std::string_view)>&)>;

// The rules over a list that comes from read, its text handed to write (its mark
// first): as TransferTaggedListFile below for any pair of encodings, for a file, a
// pipe or standard input alike.
std::size_t TransferTaggedListStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                                     const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                     const ListAndTextForms& forms);

// TransferTaggedListFile for any pair of encodings: the rules run on the list's UTF-8
// (sets built from UTF-8 tags, options with the UTF-8 "µ") and the text is written in
// its own form, with its mark. Returns how many characters the text's encoding could
// not hold (written as "?"). Throws Error as the function below.
std::size_t TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                                   const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                   const ListAndTextForms& forms);

// Reads an ANSI tagged list file in chunks and writes its ANSI line of running text to
// output (its folder entry replaced once the whole text is written), byte for byte as
// the rules give it, on several cores. Not for sentencePerLine, whose breaks follow
// from the lines before. Throws Error when either file cannot be had.
void TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                            const TargetSets& sets, const TransferOptions& options);

}  // namespace lexmora
