// libFuzzer target: any bytes as a tagged list, read as a UTF-8 list is (each byte that
// forms no character U+FFFD), through the vertical-text and CoNLL-U writers. Whatever
// the list holds, the output is well-formed UTF-8 whose lines hold no other line break,
// every CoNLL-U token line has ten columns, and no sentence passes the writers' bound.
// A failed check or a crash is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/unicode_text.h"
#include "transfer/corpus_format.h"

namespace {

using namespace lexmora;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckOutput(std::string_view out, bool conllu) {
  Check(IsValidUtf8(out));
  std::size_t tokens = 0;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    Check(end != std::string_view::npos);  // every line ended
    const std::string_view line = out.substr(at, end - at);
    for (std::size_t i = 0; i < line.size(); ++i) {
      Check(line[i] == '\t' || LineBreakingCharacterAt(line, i) == 0);
    }
    const bool token = conllu ? !line.empty() && line[0] != '#' : !line.empty() && line[0] != '<';
    if (token && conllu) {
      std::size_t tabs = 0;
      for (const char c : line) tabs += c == '\t';
      Check(tabs == 9);
    }
    const bool sentenceStart = conllu ? line.starts_with("# sent_id") : line == "<s>";
    tokens = sentenceStart ? 0 : tokens + token;
    Check(tokens <= kSentenceTokensAtMost);
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  FormatOptions options;
  options.keepMarkup = data[0] & 1;
  options.lemmaSets = data[0] & 2;
  options.paragraphs = data[0] & 4;
  const std::string list = Utf8FromText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1),
                                        TextEncoding::Utf8);
  for (const bool conllu : {false, true}) {
    std::string out;
    const auto sink = [&](std::string_view part) { out += part; };
    const auto writer = conllu ? MakeConlluWriter(options, sink) : MakeVerticalTextWriter(options, sink);
    const std::string_view head = std::string_view(list).substr(0, 16);  // whole characters, as a table gives
    writer->StartText({"a\xE2\x80\xA8.txt", "a\xC2\x85", {{"Gr\xC3\xB6\xC3\x9F" "e", std::string(head.substr(0, Utf8WholeEnd(head)))}}});
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t end = rest.find_first_of("\r\n");
      writer->Line(SplitTaggedLine(rest.substr(0, end)));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    writer->EndText();
    CheckOutput(out, conllu);
  }
  return 0;
}
