#pragma once
// The transfer rules over a tagged list that arrives in chunks: the same bytes as
// TransferTaggedList on the whole text, with memory that does not grow with the list.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line_splitter.h"
#include "platform/unicode_text.h"
#include "tag_tally.h"
#include "transfer_tagged_list.h"

namespace lexmora {

// The sets each tag belongs to, decided once per distinct tag, in a small direct-mapped
// table of tags of up to seven bytes (every STTS tag): fixed memory, however many
// distinct "tags" a damaged list holds. Longer tags are decided each time. The table's
// own tags each have a slot of their own, so no two of them ever push each other out;
// a copy of a cache keeps what it has decided.
// Every tag it is asked about is counted as well, one count a line (a slot's counter,
// so the lines of the table's tags cost an increment): TakeTally tells which tags were
// not the table's.
class MembershipCache {
 public:
  explicit MembershipCache(const TargetSets& sets);
  // Decides the table's own tags now (a cache that many lists will copy), rather than
  // when each is first seen (a cache for one list, which may hold only a few of them).
  // Counts nothing.
  void DecideTableTags();
  std::uint8_t Of(std::string_view pos) {
    if (pos.size() > kLongestKept) {
      CountLongTag(pos);
      return MembershipOf(sets_, pos);
    }
    std::uint64_t word = 0;
    if (!pos.empty()) std::memcpy(&word, pos.data(), pos.size());
    return Lookup(KeyOf(word, pos.size()), pos.data());
  }
  // From now on the empty tag, the tag of markup lines, also carries kMayBeMarkup.
  void MarkMarkupTag();
  // From now on the empty tag, the tag of paragraph marks too, also carries
  // kMayBeParagraphMark.
  void MarkParagraphMarkTag();
  // The tags counted since the last tally (or since the cache was made or copied from
  // one that had counted none), as the list writes them; the counts start again.
  TagTally TakeTally();
  // Counts a line whose tag is too long to be held (longer than every set and the
  // table: in none), named by its first kNamedBy bytes and "...".
  void CountTagNotHeld(std::string_view start);
  static constexpr std::size_t kNamedBy = 32;
  // The longest tag the cache keeps; longer ones are decided each time.
  static constexpr std::size_t kLongestKept = 7;
  // Of for a tag of up to kLongestKept bytes of which eight may be read: one load.
  std::uint8_t OfShortReadable(const char* pos, std::size_t length) {
    std::uint64_t word;
    std::memcpy(&word, pos, sizeof word);
    return Lookup(KeyOf(word, length), pos);
  }

 private:
  static constexpr int kIndexBits = 10;
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // no tag's key: its length would be 255

  // The tag's bytes and its length in one word, so one comparison tells a slot's tag:
  // for each length, the bits of a word that hold the tag's bytes, and the length's own.
  struct KeyParts {
    std::array<std::uint64_t, kLongestKept + 1> tagBytes;
    std::array<std::uint64_t, kLongestKept + 1> length;
  };
  static constexpr KeyParts kKeyParts = [] {
    KeyParts parts{};
    for (std::size_t length = 0; length <= kLongestKept; ++length) {
      if constexpr (std::endian::native == std::endian::little) {
        parts.tagBytes[length] = (std::uint64_t{1} << (8 * length)) - 1;
        parts.length[length] = std::uint64_t{length} << 56;
      } else {
        parts.tagBytes[length] = ~(~std::uint64_t{0} >> (8 * length));
        parts.length[length] = length;
      }
    }
    return parts;
  }();
  static std::uint64_t KeyOf(std::uint64_t word, std::size_t length) {
    return (word & kKeyParts.tagBytes[length]) | kKeyParts.length[length];
  }
  std::size_t IndexOf(std::uint64_t key) const {
    return static_cast<std::size_t>((key * multiplier_) >> (64 - kIndexBits));
  }
  std::uint8_t Lookup(std::uint64_t key, const char* pos) {
    const std::size_t index = IndexOf(key);
    if (keys_[index] == key) [[likely]] {
      ++counts_[index];
      return memberships_[index];
    }
    return Decide(key, pos);
  }
  // Decides a tag and gives it the slot, counting its line there; the count of the tag
  // it pushes out is kept apart.
  std::uint8_t Decide(std::uint64_t key, const char* pos);
  void CountLongTag(std::string_view pos);
  void CountApart(std::string_view tag);
  // The tag a key holds.
  static std::string TagOfKey(std::uint64_t key);

  const TargetSets& sets_;
  std::uint8_t emptyTagMark_ = 0;  // added to the empty tag's memberships
  std::uint64_t multiplier_ = 0x9E3779B97F4A7C15ull;
  std::array<std::uint64_t, std::size_t{1} << kIndexBits> keys_;
  std::array<std::uint8_t, std::size_t{1} << kIndexBits> memberships_{};
  std::array<std::uint64_t, std::size_t{1} << kIndexBits> counts_{};  // lines of the slot's tag
  std::array<bool, std::size_t{1} << kIndexBits> inTable_{};         // the slot's tag has a row
  // Lines of tags that hold no slot (longer ones, and those pushed out), by tag.
  std::map<std::string, std::uint64_t, std::less<>> countedApart_;
};

// Appends the running text of a block that begins at the start of a line, as far as
// its end (a last line without a break included).
void AppendTransferredBlock(std::string& out, std::string_view block, MembershipCache& cache,
                            const TransferOptions& options);

class LineConverter;

// The rules over chunks as they come. A line that the end of a chunk cuts is held until
// its end arrives, so memory grows with the longest line, not with the list (a file goes
// through TaggedListConverter, which reads a long line again instead).
class StreamTransfer {
 public:
  using Writer = std::function<void(std::string_view)>;

  // The sets and options are kept by reference and must outlive the converter.
  StreamTransfer(const TargetSets& sets, const TransferOptions& options, Writer writer);
  // Starts from a copy of memberships already decided (whose sets must outlive it).
  StreamTransfer(const MembershipCache& memberships, const TransferOptions& options, Writer writer);
  ~StreamTransfer();

  void Feed(std::string_view chunk);
  // Converts a last line without a break and hands over all output still held.
  void Finish();
  // The tags of the lines converted so far (MembershipCache::TakeTally).
  TagTally TakeTally();

 private:
  // Converts the whole lines of [begin, end), the last one too when final; returns where
  // the line that end cut begins.
  const char* ConvertLines(const char* begin, const char* end, bool final);
  void Flush();

  const TransferOptions& options_;
  Writer writer_;
  MembershipCache cache_;
  std::unique_ptr<LineConverter> converter_;
  std::unique_ptr<char[]> out_;  // output not yet handed over, written by pointer
  std::size_t outSize_ = 0;
  std::string partial_;  // the start of a line that the end of a chunk cut
  bool afterCr_ = false;  // the last chunk ended with a CR: an LF first is its pair
  LineState lineState_;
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
// pipe or standard input alike. With tags, the list's tags are counted there (UTF-8).
std::size_t TransferTaggedListStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                                     const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                     const ListAndTextForms& forms, TagTally* tags = nullptr);

// The same, starting from memberships of the UTF-8 sets already decided.
std::size_t TransferTaggedListStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                                     const MembershipCache& utf8Memberships, const TransferOptions& utf8Options,
                                     const ListAndTextForms& forms, TagTally* tags = nullptr);

// TransferTaggedListFile for any pair of encodings: the rules run on the list's UTF-8
// (sets built from UTF-8 tags, options with the UTF-8 "µ") and the text is written in
// its own form, with its mark. Returns how many characters the text's encoding could
// not hold (written as "?"). Throws Error as the function below.
std::size_t TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                                   const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                   const ListAndTextForms& forms);

// Recombines ANSI tagged list files one after the other under one table and one set of
// options, each as TransferTaggedListFile below: the memberships of the table's tags
// are decided once, and the threads that convert the blocks of a large list live as
// long as the converter. The sets and options are kept by reference and must outlive it.
class TaggedListConverter {
 public:
  TaggedListConverter(const TargetSets& sets, const TransferOptions& options);
  ~TaggedListConverter();
  TaggedListConverter(const TaggedListConverter&) = delete;
  TaggedListConverter& operator=(const TaggedListConverter&) = delete;

  // Throws Error when either file cannot be had; the output is then left as it was.
  // held is the whole list when the caller has read it already (then a small one is not
  // read again).
  void Convert(const std::filesystem::path& input, const std::filesystem::path& output,
               std::optional<std::string_view> held = std::nullopt);
  // TransferTaggedListFile for any pair of encodings under this converter's table and
  // options (which are then the UTF-8 ones).
  std::size_t Convert(const std::filesystem::path& input, const std::filesystem::path& output,
                      const ListAndTextForms& forms);
  // TransferTaggedListStream under this converter's table and options (which are then
  // the UTF-8 ones), its memberships decided once for all the lists.
  std::size_t ConvertStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                            const ListAndTextForms& forms);

  // From now on each list's tags (in UTF-8; tagsIn is the encoding of the bytes this
  // converter's rules read: ANSI for ANSI sets) are given to check once the list is read,
  // before its text replaces anything (ConvertStream: after its last write): what check
  // throws leaves the output as it was and passes to the caller.
  void SetTagCheck(TagCheck check, TextEncoding tagsIn);
  // The last list's tags: in UTF-8 once SetTagCheck said what the rules read, else as
  // the list writes them.
  const TagTally& LastTags() const { return lastTags_; }

 private:
  struct Lanes;
  const MembershipCache& Memberships();
  // Takes the list's tags and gives them to the check.
  void Judge(TagTally tags);

  const TargetSets& sets_;
  const TransferOptions& options_;
  TagCheck check_;
  bool ansiTags_ = false;
  TagTally lastTags_;
  std::unique_ptr<MembershipCache> memberships_;  // every table tag decided, when first needed
  std::unique_ptr<Lanes> lanes_;
};

// Reads an ANSI tagged list file and writes its ANSI line of running text to output
// (its folder entry replaced once the whole text is written), byte for byte as the
// rules give it. A small list is read whole; a large one in blocks cut at line starts,
// converted on several cores while the next are read and the last written. A line
// longer than two blocks is read again field by field, so memory stays flat and time
// linear however long it is. A list with a byte-order mark is read in its encoding,
// converted to ANSI; with sentencePerLine or keepParagraphs, whose breaks follow from the
// lines before, a list goes a chunk after another. Throws Error when either file cannot be had.
void TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                            const TargetSets& sets, const TransferOptions& options);

}  // namespace lexmora
