#include "stream_transfer.h"

#include "platform/file_handle.h"
#include "platform/text_file.h"

namespace lexmora {
namespace {
constexpr std::size_t kFlushSize = 1 << 16;
}  // namespace

StreamTransfer::StreamTransfer(const TargetSets& sets, const TransferOptions& options, Writer writer)
    : sets_(sets), options_(options), writer_(std::move(writer)) {
  out_.reserve(kFlushSize * 2);
}

void StreamTransfer::Feed(std::string_view ansiChunk) {
  splitter_.Feed(ansiChunk, [this](std::string_view raw, LineTabs tabs) { ConvertLine(raw, tabs); });
  FlushIfFull();
}

void StreamTransfer::Finish() {
  splitter_.Finish([this](std::string_view raw, LineTabs tabs) { ConvertLine(raw, tabs); });
  if (!out_.empty()) writer_(out_);
  out_.clear();
}

std::uint8_t StreamTransfer::Membership(std::string_view pos) {
  if (pos.size() > sizeof(std::uint64_t)) return MembershipOf(sets_, pos);
  // Packed in registers: a copy through memory would stall on every line.
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < pos.size(); ++i) {
    key |= std::uint64_t{static_cast<unsigned char>(pos[i])} << (8 * i);
  }
  const std::size_t index =
      ((key * 0x9E3779B97F4A7C15ull) >> 54 ^ pos.size()) % cache_.size();
  CacheSlot& slot = cache_[index];
  if (slot.key != key || slot.length != pos.size()) {
    slot = {key, static_cast<std::uint8_t>(pos.size()), MembershipOf(sets_, pos)};
  }
  return slot.membership;
}

void StreamTransfer::ConvertLine(std::string_view raw, LineTabs tabs) {
  const TaggedLine line = SplitTaggedLine(raw, tabs);
  AppendLinePieces(out_, line, Membership(line.pos), options_);
}

void StreamTransfer::FlushIfFull() {
  if (out_.size() < kFlushSize) return;
  writer_(out_);
  out_.clear();
}

void TransferTaggedListFile(const std::filesystem::path& input, const std::filesystem::path& output,
                            const TargetSets& sets, const TransferOptions& options) {
  FileHandle file = CreateForWriting(output);
  StreamTransfer transfer(sets, options,
                          [&](std::string_view bytes) { WriteAll(file.get(), bytes, output); });
  ReadAnsiChunks(input, [&](std::string_view chunk) { transfer.Feed(chunk); });
  transfer.Finish();
}

}  // namespace lexmora
