#pragma once
// Tagged lists in the shapes corpus tools read: vertical text for corpus query engines,
// CoNLL-U for treebank tools. A writer takes the texts of a corpus one after another,
// each as its list's lines in UTF-8, and hands its output (UTF-8, LF) to a sink.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tagged_line.h"
#include "transfer_tagged_list.h"

namespace lexmora {

// The line a list holds where its source had a paragraph break (an empty line), when
// the run was asked to keep them: the tagger passes it through as it passes markup.
inline constexpr std::string_view kParagraphMark = "<lexmora-paragraph/>";

// Whether the list's line is a paragraph mark (not markup of the text's own).
constexpr bool IsParagraphMark(const TaggedLine& line) {
  return line.token.empty() && line.pos.empty() && line.lemma == kParagraphMark;
}

// A sentence ends at the latest after this many tokens, or once its lines hold this many
// bytes, whatever its tags say: a writer then holds a bounded part of any list, and
// tools that read a sentence whole get one of a size they can take. Real sentences stay
// far below both.
inline constexpr std::size_t kSentenceTokensAtMost = 1000;
inline constexpr std::size_t kSentenceBytesAtMost = 256 << 10;

// The length of the character at at that no line of the formats may hold, or 0: the C0
// and C1 controls (NEL among them) and the Unicode line and paragraph separators, which
// some readers take for line breaks. A writer puts LineBreakingStandIn for each, so that a
// token or a value stays on its line.
constexpr std::size_t LineBreakingCharacterAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char b = byte(at);
  if (b < 0x20 || b == 0x7F) return 1;
  if (b == 0xC2 && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) return 2;  // U+0080 to U+009F
  if (b == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) return 3;
  return 0;
}

// The length of the white space character at at that breaks a line, or 0: TAB to CR,
// NEL, U+2028 and U+2029 (all LineBreakingCharacterAt finds that are white space).
constexpr std::size_t LineBreakingSpaceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char b = byte(at);
  if (b >= '\t' && b <= '\r') return 1;
  if (b == 0xC2 && byte(at + 1) == 0x85) return 2;
  if (b == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) return 3;
  return 0;
}

// What a writer puts for the character at at that LineBreakingCharacterAt finds: a blank
// for white space (LineBreakingSpaceAt), so that words stay apart as in the source;
// U+FFFD for any other control, so that a word holding one is neither split in two nor,
// when it is all controls, emptied.
constexpr std::string_view LineBreakingStandIn(std::string_view text, std::size_t at) {
  return LineBreakingSpaceAt(text, at) != 0 ? " " : "\xEF\xBF\xBD";
}

// The length of the white space character (Unicode's White_Space) at at that stays
// inside a line, or 0: the blank, U+00A0, U+1680, U+2000 to U+200A, U+202F, U+205F and
// U+3000. The others (TAB to CR, NEL, U+2028, U+2029) are line-breaking characters.
constexpr std::size_t InlineSpaceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  const unsigned char b = byte(at);
  if (b == ' ') return 1;
  if (b == 0xC2 && byte(at + 1) == 0xA0) return 2;                        // U+00A0
  if (b == 0xE1 && byte(at + 1) == 0x9A && byte(at + 2) == 0x80) return 3;  // U+1680
  if (b == 0xE2 && byte(at + 1) == 0x80) {
    const unsigned char c = byte(at + 2);
    if ((c >= 0x80 && c <= 0x8A) || c == 0xAF) return 3;  // U+2000 to U+200A, U+202F
  }
  if (b == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9F) return 3;  // U+205F
  if (b == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) return 3;  // U+3000
  return 0;
}

// A text of the corpus as the formats name it.
struct FormatText {
  std::string file;  // the source's name below SOURCE, "/" between folders ("briefe/a.txt")
  std::string id;    // a name a query can use: file without ".txt" ("briefe/a")
  // Columns of the corpus's metadata for this text, in the table's order, UTF-8.
  std::vector<std::pair<std::string, std::string>> metadata;
};

struct FormatOptions {
  // "<unknown>" and the number lemmas as the recombination resolves them (ResolveLemma);
  // alternative lemmas ("Weide|Weiden") stay as the tagger wrote them, whatever
  // microForBar says.
  TransferOptions lemmas;
  // Alternative lemmas in the feature-set form of the query engines ("|Weide|Weiden|").
  bool lemmaSets = false;
  // Markup lines written as tokens (escaped), not left out.
  bool keepMarkup = false;
  // The lists hold paragraph marks: vertical text puts each text's tokens into <p>
  // regions (a mark closes one and opens the next).
  bool paragraphs = false;
};

// Where a token (or a markup line) of a list stood in its source text, when the list
// was read beside the source.
struct SourcePlace {
  bool known = false;            // found where it stood; nothing else holds when not
  std::string_view form;         // the token as the source writes it (UTF-8)
  bool spaceAfter = true;        // white space, or the text's end, follows it there
  bool paragraphBefore = false;  // an empty line stands between it and what came before
};

// Writes one format. Feed each text: StartText, Line for every line of its list (UTF-8,
// markup and paragraph marks included, the line break taken off), EndText. A list read
// beside its source gives its token and markup lines through PlacedLine instead.
class FormatWriter {
 public:
  using Sink = std::function<void(std::string_view)>;
  virtual ~FormatWriter() = default;
  virtual void StartText(const FormatText& text) = 0;
  virtual void Line(const TaggedLine& line) = 0;
  // The line and where it stood: a format that keeps no spacing takes the line alone.
  virtual void PlacedLine(const TaggedLine& line, const SourcePlace& /*place*/) { Line(line); }
  virtual void EndText() = 0;
  // Markup lines left out so far (never keepMarkup).
  std::uint64_t MarkupLeftOut() const { return markupLeftOut_; }

 protected:
  std::uint64_t markupLeftOut_ = 0;
};

// Vertical text: <text id="…" file="…" …> … </text>, <p> … </p>, <s> … </s>, a token a
// line "word TAB pos TAB lemma".
std::unique_ptr<FormatWriter> MakeVerticalTextWriter(const FormatOptions& options, FormatWriter::Sink sink);
// CoNLL-U: "# newdoc id = FILE", "# sent_id", "# text", ten columns, a blank line after
// every sentence, NFC.
std::unique_ptr<FormatWriter> MakeConlluWriter(const FormatOptions& options, FormatWriter::Sink sink);

}  // namespace lexmora
