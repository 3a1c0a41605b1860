#pragma once
// The three fields of a tagged line: token TAB tag TAB lemma. Only the first two TABs
// cut; a line with fewer still yields three fields, and no line is ever rejected.
#include <string_view>

#include "platform/line_splitter.h"

namespace lexmora {

struct TaggedLine {
  std::string_view token;
  std::string_view pos;
  std::string_view lemma;
};

// No TAB: the whole line is the lemma. One TAB: token and lemma. Two or more: the
// lemma keeps everything after the second TAB, further TABs included.
// The TAB offsets come from the line splitter, which found them in its one pass.
constexpr TaggedLine SplitTaggedLine(std::string_view line, LineTabs tabs) {
  const auto [first, second] = tabs;
  if (first == std::string_view::npos) return {{}, {}, line};
  if (second == std::string_view::npos) return {line.substr(0, first), {}, line.substr(first + 1)};
  return {line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)};
}

constexpr TaggedLine SplitTaggedLine(std::string_view line) {
  const std::size_t first = line.find('\t');
  const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
  return SplitTaggedLine(line, {first, second});
}

// Markup the tokenizer put on a line of its own ("<Arne>", "<a@b.de>", "<SNIP>", "<p>"),
// which the tagger passes on untagged: a line of no token and no tag that begins with
// "<" and ends with ">". A tagger writes such a line only without a TAB, so the fields
// tell it (a line "TAB<x>" would count too; no tagger writes one).
constexpr bool IsMarkupLine(const TaggedLine& line) {
  return line.token.empty() && line.pos.empty() && line.lemma.size() >= 2 && line.lemma.front() == '<' &&
         line.lemma.back() == '>';
}

constexpr std::string_view TokenField(std::string_view line) { return SplitTaggedLine(line).token; }
constexpr std::string_view PosField(std::string_view line) { return SplitTaggedLine(line).pos; }
constexpr std::string_view LemmaField(std::string_view line) { return SplitTaggedLine(line).lemma; }

}  // namespace lexmora
