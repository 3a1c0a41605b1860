#include "stream_transfer.h"

#include <algorithm>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/file_handle.h"
#include "platform/text_file.h"

namespace lexmora {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}  // namespace

StreamTransfer::StreamTransfer(const TargetSets& sets, const TransferOptions& options, Writer writer)
    : options_(options), writer_(std::move(writer)), cache_(sets) {
  out_.reserve(kFlushSize * 2);
}

void StreamTransfer::Feed(std::string_view ansiChunk) {
  splitter_.Feed(ansiChunk, [this](std::string_view raw, LineTabs tabs) { ConvertLine(raw, tabs); });
  FlushIfFull();
}

void StreamTransfer::Finish() {
  splitter_.Finish([this](std::string_view raw, LineTabs tabs) { ConvertLine(raw, tabs); });
  FinishLines(out_, options_, atLineStart_);
  if (!out_.empty()) writer_(out_);
  out_.clear();
}

std::uint8_t MembershipCache::Of(std::string_view pos) {
  if (pos.size() > sizeof(std::uint64_t)) return MembershipOf(sets_, pos);
  // Packed in registers: a copy through memory would stall on every line.
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < pos.size(); ++i) {
    key |= std::uint64_t{static_cast<unsigned char>(pos[i])} << (8 * i);
  }
  const std::size_t index = ((key * 0x9E3779B97F4A7C15ull) >> 54 ^ pos.size()) % slots_.size();
  Slot& slot = slots_[index];
  if (slot.key != key || slot.length != pos.size()) {
    slot = {key, static_cast<std::uint8_t>(pos.size()), MembershipOf(sets_, pos)};
  }
  return slot.membership;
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

void StreamTransfer::ConvertLine(std::string_view raw, LineTabs tabs) {
  const TaggedLine line = SplitTaggedLine(raw, tabs);
  AppendLine(out_, line, cache_.Of(line.pos), options_, atLineStart_);
}

void StreamTransfer::FlushIfFull() {
  if (out_.size() < kFlushSize) return;
  writer_(out_);
  out_.clear();
}

namespace {

// Where a text may be cut so that the rest starts a line of its own: after the last LF,
// else after a CR that is followed by something other than an LF; 0 when nowhere.
std::size_t SafeCut(std::string_view text) {
  const std::size_t lf = text.rfind('\n');
  if (lf != std::string_view::npos) return lf + 1;
  // With no LF in the text, a CR before the last byte is followed by something else.
  std::size_t cr = text.rfind('\r');
  if (cr != std::string_view::npos && cr + 1 == text.size()) {
    cr = cr == 0 ? std::string_view::npos : text.rfind('\r', cr - 1);
  }
  return cr == std::string_view::npos ? 0 : cr + 1;
}

}  // namespace

void TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                            const TargetSets& sets, const TransferOptions& options) {
  // Blocks cut at line starts convert independently: each core takes one, and the
  // results are written in order. Each lane keeps its buffers from block to block.
  struct Lane {
    explicit Lane(const TargetSets& sets) : cache(sets) {}
    std::string block;
    std::string out;
    MembershipCache cache;
  };
  const std::size_t laneCount = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<std::unique_ptr<Lane>> lanes;
  for (std::size_t i = 0; i < laneCount; ++i) lanes.push_back(std::make_unique<Lane>(sets));
  // Written beside the output and renamed over it at the end: a list that cannot be
  // read leaves no text, and an earlier text (or a link of that name) stays untouched.
  FileReplacement file(output);
  std::size_t filled = 0;  // lanes holding a block
  std::string carry;       // the start of a line that the last chunk cut
  auto convertLanes = [&] {
    auto convert = [&](Lane& lane) {
      lane.out.clear();
      AppendTransferredBlock(lane.out, lane.block, lane.cache, options);
    };
    std::vector<std::future<void>> others;
    for (std::size_t i = 1; i < filled; ++i) others.push_back(std::async(std::launch::async, convert, std::ref(*lanes[i])));
    convert(*lanes[0]);
    for (auto& other : others) other.get();
    for (std::size_t i = 0; i < filled; ++i) WriteAll(file.Stream(), lanes[i]->out, output);
    filled = 0;
  };
  ReadAnsiChunks(input, [&](std::string_view chunk) {
    std::string& block = lanes[filled]->block;
    block.assign(carry);
    block.append(chunk);
    const std::size_t cut = SafeCut(block);
    carry.assign(block, cut);
    block.resize(cut);
    if (!block.empty() && ++filled == lanes.size()) convertLanes();
  });
  if (!carry.empty()) lanes[filled++]->block = std::move(carry);
  if (filled > 0) convertLanes();
  file.Commit();
}

std::size_t TransferTaggedListStream(const ChunkReader& read, const std::function<void(std::string_view)>& write,
                                     const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                     const ListAndTextForms& forms) {
  std::size_t unrepresentable = 0;
  const bool textMark = forms.text.mark || forms.text.encoding == TextEncoding::Utf16LE ||
                        forms.text.encoding == TextEncoding::Utf16BE;
  if (textMark) write(ByteOrderMark(forms.text.encoding));
  // Output comes in whole lines' pieces, so no character is ever cut between writes.
  StreamTransfer transfer(utf8Sets, utf8Options, [&](std::string_view utf8) {
    write(TextFromUtf8(utf8, forms.text.encoding, unrepresentable));
  });
  TextEncoding listEncoding = forms.list;
  bool first = true;
  std::string utf16;  // a UTF-16 list is decoded whole: taggers do not write one
  read([&](std::string_view chunk) {
    if (first) {
      const DetectedEncoding marked = DetectEncoding(chunk);
      if (marked.markLength > 0) listEncoding = marked.encoding;
      chunk.remove_prefix(marked.markLength);
      first = false;
    }
    if (listEncoding == TextEncoding::Utf16LE || listEncoding == TextEncoding::Utf16BE) {
      utf16.append(chunk);
    } else if (listEncoding == TextEncoding::Utf8) {
      transfer.Feed(chunk);  // TAB, CR and LF never occur inside a sequence
    } else {
      transfer.Feed(Utf8FromAnsi(chunk));
    }
  });
  if (!utf16.empty()) transfer.Feed(Utf8FromText(utf16, listEncoding));
  transfer.Finish();
  return unrepresentable;
}

std::size_t TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                                   const TargetSets& utf8Sets, const TransferOptions& utf8Options,
                                   const ListAndTextForms& forms) {
  FileReplacement file(output);
  const std::size_t unrepresentable = TransferTaggedListStream(
      [&](const std::function<void(std::string_view)>& sink) { ReadByteChunks(input, sink); },
      [&](std::string_view bytes) { WriteAll(file.Stream(), bytes, output); }, utf8Sets, utf8Options, forms);
  file.Commit();
  return unrepresentable;
}

}  // namespace lexmora
