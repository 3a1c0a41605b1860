#include "stream_transfer.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "line_converter.h"
#include "platform/code_page.h"
#include "platform/file_handle.h"
#include "platform/text_file.h"

namespace lexmora {
namespace {

// Output is handed to a stream's writer in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

// The tags a set names: the text between its "#" marks. A tag with a "#" of its own is
// cut in two here, which only costs it a slot of its own in the cache.
std::vector<std::string_view> TagsNamedIn(const TargetSets& sets) {
  std::vector<std::string_view> tags{std::string_view()};
  for (const std::string* set : {&sets.lemma, &sets.token, &sets.pos, &sets.tokenPos, &sets.lemmaPos, &sets.table}) {
    std::string_view rest = *set;
    for (std::size_t at = rest.find('#'); at != std::string_view::npos; at = rest.find('#')) {
      rest.remove_prefix(at + 1);
      const std::size_t close = rest.find('#');
      if (close == std::string_view::npos) break;
      if (close > 0) tags.push_back(rest.substr(0, close));
      rest.remove_prefix(close + 1);
    }
  }
  std::sort(tags.begin(), tags.end());
  tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
  return tags;
}

}  // namespace

MembershipCache::MembershipCache(const TargetSets& sets) : sets_(sets) {
  keys_.fill(kEmpty);
  const std::vector<std::string_view> tags = TagsNamedIn(sets);
  std::vector<std::uint64_t> keys;
  for (std::string_view tag : tags) {
    if (tag.size() > kLongestKept) continue;
    std::uint64_t word = 0;
    if (!tag.empty()) std::memcpy(&word, tag.data(), tag.size());
    keys.push_back(KeyOf(word, tag.size()));
  }
  // A multiplier under which the table's tags take a slot each (54 tags in 1024 slots
  // collide under a fixed one more often than not); the first of a fixed series, so the
  // choice is the same on every run.
  std::uint64_t candidate = multiplier_;
  for (int attempt = 0; attempt < 64; ++attempt) {
    multiplier_ = candidate | 1;
    std::array<std::uint64_t, (std::size_t{1} << kIndexBits) / 64> taken{};
    bool collided = false;
    for (std::uint64_t key : keys) {
      const std::size_t index = IndexOf(key);
      collided = collided || (taken[index / 64] >> (index % 64) & 1) != 0;
      taken[index / 64] |= std::uint64_t{1} << (index % 64);
    }
    if (!collided) break;
    candidate = candidate * 6364136223846793005ull + 1442695040888963407ull;
  }
}

void MembershipCache::DecideTableTags() {
  for (std::string_view tag : TagsNamedIn(sets_)) Of(tag);
  TakeTally();  // deciding is no line of a list
}

void MembershipCache::MarkMarkupTag() {
  emptyTagMark_ |= kMayBeMarkup;
  // Decided again when next seen, now with the mark.
  // The empty tag is never counted (no token carries it), so its count may go.
  const std::uint64_t key = KeyOf(0, 0);
  if (keys_[IndexOf(key)] == key) {
    keys_[IndexOf(key)] = kEmpty;
    counts_[IndexOf(key)] = 0;
  }
}

void MembershipCache::MarkParagraphMarkTag() {
  emptyTagMark_ |= kMayBeParagraphMark;
  const std::uint64_t key = KeyOf(0, 0);
  if (keys_[IndexOf(key)] == key) {
    keys_[IndexOf(key)] = kEmpty;
    counts_[IndexOf(key)] = 0;
  }
}

std::string MembershipCache::TagOfKey(std::uint64_t key) {
  const std::size_t length = static_cast<std::size_t>(
      std::endian::native == std::endian::little ? key >> 56 : key & 0xFF);
  // The tag's bytes lie first in memory in either byte order, as KeyOf took them.
  char bytes[sizeof key];
  std::memcpy(bytes, &key, sizeof key);
  return std::string(bytes, length);
}

std::uint8_t MembershipCache::Decide(std::uint64_t key, const char* pos) {
  const std::size_t index = IndexOf(key);
  const std::size_t length = static_cast<std::size_t>(
      std::endian::native == std::endian::little ? key >> 56 : key & 0xFF);
  if (keys_[index] != kEmpty && counts_[index] > 0) countedApart_[TagOfKey(keys_[index])] += counts_[index];
  keys_[index] = key;
  const std::string_view tag(pos, length);
  memberships_[index] = MembershipOf(sets_, tag) | (length == 0 ? emptyTagMark_ : 0);
  inTable_[index] = InTable(sets_, tag);
  counts_[index] = 1;
  return memberships_[index];
}

void MembershipCache::CountApart(std::string_view tag) {
  if (const auto found = countedApart_.find(tag); found != countedApart_.end()) {
    ++found->second;
  } else {
    countedApart_.emplace(tag, 1);
  }
}

void MembershipCache::CountLongTag(std::string_view pos) {
  // A "tag" of a damaged list may be megabytes long: one longer than the table's every
  // tag is named by its start.
  if (pos.size() > std::max(kNamedBy, sets_.table.size())) {
    CountTagNotHeld(pos);
  } else {
    CountApart(pos);
  }
}

void MembershipCache::CountTagNotHeld(std::string_view start) {
  // Cut before a character that the cut would split, so that a UTF-8 tag is named by
  // whole characters (an ANSI tag at most loses a byte or three of its start).
  const std::string_view named = start.substr(0, kNamedBy);
  CountApart(std::string(named.substr(0, Utf8WholeEnd(named))) + "...");
}

TagTally MembershipCache::TakeTally() {
  TagTally tally;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] == 0) continue;
    const std::uint64_t count = std::exchange(counts_[i], 0);
    if (keys_[i] == kEmpty || keys_[i] == KeyOf(0, 0)) continue;  // the empty tag carries no token
    tally.tokens += count;
    if (!inTable_[i]) tally.notInTable[TagOfKey(keys_[i])] += count;
  }
  for (const auto& [tag, count] : countedApart_) {
    if (tag.empty()) continue;
    tally.tokens += count;
    if (!InTable(sets_, tag)) tally.notInTable[tag] += count;
  }
  countedApart_.clear();
  return tally;
}

void AppendTransferredBlock(std::string& out, std::string_view block, MembershipCache& cache,
                            const TransferOptions& options) {
  LineSplitter splitter;
  auto convert = [&](std::string_view raw, LineTabs tabs) {
    const TaggedLine line = SplitTaggedLine(raw, tabs);
    AppendLinePieces(out, line, cache.Of(line.pos), options);
  };
  splitter.Feed(block, convert);
  splitter.Finish(convert);
}

// ---------------------------------------------------------------------------------------
// Streams

namespace {
// Below the size that the allocator maps anew each time: a stream is made per list.
constexpr std::size_t kStreamOutput = kFlushSize + (1 << 15);
}  // namespace

StreamTransfer::StreamTransfer(const TargetSets& sets, const TransferOptions& options, Writer writer)
    : StreamTransfer(MembershipCache(sets), options, std::move(writer)) {}

StreamTransfer::StreamTransfer(const MembershipCache& memberships, const TransferOptions& options, Writer writer)
    : options_(options),
      writer_(std::move(writer)),
      cache_(memberships),
      converter_(std::make_unique<LineConverter>(cache_, options)),
      out_(new char[kStreamOutput]) {}

StreamTransfer::~StreamTransfer() = default;

TagTally StreamTransfer::TakeTally() { return cache_.TakeTally(); }

void StreamTransfer::Flush() {
  if (outSize_ > 0) writer_(std::string_view(out_.get(), outSize_));
  outSize_ = 0;
}

const char* StreamTransfer::ConvertLines(const char* begin, const char* end, bool final) {
  while (true) {
    const LineConverter::Result result =
        converter_->Convert(begin, end, end, out_.get() + outSize_, out_.get() + kStreamOutput, final, lineState_);
    outSize_ = static_cast<std::size_t>(result.out - out_.get());
    begin = result.in;
    if (result.crAtEnd) afterCr_ = true;
    if (outSize_ >= kFlushSize) Flush();
    if (!result.outputFull) return begin;
    Flush();
    // Still too long for the buffer: a line this long goes through the plain rules.
    const char* lineEnd = begin;
    while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
    if (converter_->Bound(static_cast<std::size_t>(lineEnd - begin)) <= kStreamOutput) continue;
    if (lineEnd == end && !final) return begin;
    std::string text;
    const std::string_view raw(begin, static_cast<std::size_t>(lineEnd - begin));
    const TaggedLine line = SplitTaggedLine(raw);
    AppendLine(text, line, cache_.Of(line.pos), options_, lineState_);
    writer_(text);
    begin = lineEnd;
    if (begin != end) {
      ++begin;
      if (begin[-1] == '\r') {
        if (begin == end) {
          afterCr_ = !final;
        } else if (*begin == '\n') {
          ++begin;
        }
      }
    }
  }
}

void StreamTransfer::Feed(std::string_view chunk) {
  const char* begin = chunk.data();
  const char* const end = begin + chunk.size();
  if (begin == end) return;
  if (afterCr_) {
    afterCr_ = false;
    if (*begin == '\n' && ++begin == end) return;
  }
  if (!partial_.empty()) {
    // The line the last chunk cut ends here, or goes on past this chunk too.
    const char* lineEnd = begin;
    while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\r') ++lineEnd;
    if (lineEnd == end) {
      partial_.append(begin, end);
      return;
    }
    const char* next = lineEnd + 1;
    if (*lineEnd == '\r' && next != end && *next == '\n') ++next;
    partial_.append(begin, next);
    ConvertLines(partial_.data(), partial_.data() + partial_.size(), false);
    afterCr_ = next == end && *lineEnd == '\r';  // a CR that ends the held line, not the chunk, has its pair
    partial_.clear();
    begin = next;
  }
  const char* rest = ConvertLines(begin, end, false);
  partial_.assign(rest, end);
}

void StreamTransfer::Finish() {
  if (!partial_.empty()) ConvertLines(partial_.data(), partial_.data() + partial_.size(), true);
  partial_.clear();
  afterCr_ = false;
  // FinishLines' break, written where the rest is (ConvertLines left room for it).
  if (options_.sentencePerLine && !lineState_.atLineStart) out_[outSize_++] = '\n';
  Flush();
}


std::size_t TransferTaggedListStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                                     const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                     const ListAndTextForms& forms, TagTally* tags) {
  return TransferTaggedListStream(read, write, MembershipCache(utf8Sets), utf8Options, forms, tags);
}

std::size_t TransferTaggedListStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                                     const MembershipCache& utf8Memberships, const TransferOptions& utf8Options,
                                     const ListAndTextForms& forms, TagTally* tags) {
  std::size_t unrepresentable = 0;
  // UTF-16 and UTF-32 always with their mark: a text read by its zero bytes is written
  // so that any reader can tell it.
  if (forms.text.mark || IsWideEncoding(forms.text.encoding)) write(ByteOrderMark(forms.text.encoding));
  // Output comes in whole lines' pieces, so no character is ever cut between writes.
  StreamTransfer transfer(utf8Memberships, utf8Options, [&](std::string_view utf8) {
    write(TextFromUtf8(utf8, forms.text.encoding, unrepresentable));
  });
  TextEncoding listEncoding = forms.list;
  bool first = true;
  std::string wide;  // a UTF-16 or UTF-32 list is decoded whole: taggers do not write one
  read([&](std::string_view chunk) {
    if (first) {
      const DetectedEncoding marked = DetectEncoding(chunk);
      if (marked.markLength > 0) listEncoding = marked.encoding;
      chunk.remove_prefix(marked.markLength);
      first = false;
    }
    if (IsWideEncoding(listEncoding)) {
      wide.append(chunk);
    } else if (listEncoding == TextEncoding::Utf8) {
      transfer.Feed(chunk);  // TAB, CR and LF never occur inside a sequence
    } else {
      transfer.Feed(Utf8FromAnsi(chunk));
    }
  });
  if (!wide.empty()) transfer.Feed(Utf8FromText(wide, listEncoding));
  transfer.Finish();
  if (tags) *tags = transfer.TakeTally();
  return unrepresentable;
}

std::size_t TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                                   const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                   const ListAndTextForms& forms) {
  return TaggedListConverter(utf8Sets, utf8Options).Convert(input, output, forms);
}

}  // namespace lexmora

