// libFuzzer target: any list through the fast converter (padded blocks, with and without
// the AVX2 loop, and a small output that fills) and through the stream in small chunks
// gives the bytes of the plain rules. A difference or a crash is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/tag_transfer_table.h"
#include "transfer/line_converter.h"
#include "transfer/stream_transfer.h"
#include "transfer/transfer_tagged_list.h"

namespace {

using namespace lexmora;

// A table with every kind of target, and short tags a fuzzer finds ("NN", "X").
const TargetSets& Sets() {
  static const TargetSets sets = [] {
    TagTransferTable table;
    table.SetTarget(table.Find("NN"), "token_POS");
    table.SetTarget(table.Find("ART"), "lemma_POS");
    table.SetTarget(table.Find("$."), "POS");
    table.SetTarget(table.Find("ADJA"), "token");
    table.SetChecked(table.Find("KON"), false);
    return BuildTargetSets(table.Rows());
  }();
  return sets;
}

std::string Converted(std::string_view list, const TransferOptions& options, bool wide, std::size_t room) {
  MembershipCache cache(Sets());
  LineConverter converter(cache, options, wide);
  std::vector<char> out(converter.Bound(room));
  std::string in(list);
  in.append(LineConverter::kInputSlack, '\0');
  const char* from = in.data();
  const char* const end = in.data() + list.size();
  std::string text;
  LineState state;
  for (bool full = true; full;) {
    const LineConverter::Result result =
        converter.Convert(from, end, end + LineConverter::kInputSlack, out.data(), out.data() + out.size(), true,
                          state);
    text.append(out.data(), result.out);
    if (result.outputFull && result.in == from && result.out == out.data()) {
      out.resize(out.size() * 2);  // a line longer than the room: more room, as the callers give
    }
    from = result.in;
    full = result.outputFull;
  }
  FinishLines(text, options, state);
  return text;
}

std::string Streamed(std::string_view list, const TransferOptions& options, std::size_t chunk) {
  std::string out;
  StreamTransfer transfer(Sets(), options, [&](std::string_view bytes) { out.append(bytes); });
  for (std::size_t at = 0; at < list.size(); at += chunk) transfer.Feed(list.substr(at, chunk));
  transfer.Finish();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);
  TransferOptions options;
  options.tokenForUnknown = (choice & 1) != 0;
  options.conserveNumbers = (choice & 2) != 0;
  options.microForBar = (choice & 4) != 0;
  options.sentencePerLine = (choice & 8) != 0;
  if ((choice & 16) != 0) options.microSign = kMicroSignUtf8;
  options.keepParagraphs = (choice & 32) != 0;  // its bit is the room's lowest too
  const std::string expected = TransferTaggedList(std::string(list), Sets(), options);
  const std::size_t room = 1 + (choice >> 5) * 16;
  for (const bool wide : {false, true}) {
    if (wide && !bytes::HasWideBytes()) continue;
    if (Converted(list, options, wide, room) != expected) std::abort();
  }
  if (Streamed(list, options, 1 + choice % 13) != expected) std::abort();
  return 0;
}
