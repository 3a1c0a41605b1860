#pragma once
// Turning a tagged list into one line of running text. All text is ANSI bytes: what
// the files hold, so the conversions into the code page are done when a file is read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tagged_line.h"
#include "target_sets.h"

namespace lexmora {

inline constexpr const char* kMicroSign = "\xB5";          // "µ" in ANSI
inline constexpr const char* kMicroSignUtf8 = "\xC2\xB5";  // "µ" in UTF-8

struct TransferOptions {
  bool tokenForUnknown = true;  // "<unknown>" in any letter case becomes the token
  bool conserveNumbers = true;  // "@card@", "CARD" and "@ord@" become the token
  bool microForBar = true;      // every "|" of a lemma becomes "µ"
  // "µ" in the list's encoding: the rules work on the bytes of an ANSI or a UTF-8 list.
  const char* microSign = kMicroSign;
  // A line a sentence, for tools that read a line at a time: a break ("\n") after every
  // token tagged "$." whatever the table writes for it, no blank at a line's start, and
  // a final break. Off: one line exactly as the rules give it.
  bool sentencePerLine = false;
  // Markup lines (IsMarkupLine) written as they stand, each a piece of its own like a
  // token, whatever the table says. Off: they go as the table has the empty tag (which
  // belongs to every set of two tags or more), which leaves them out unless lemmas are
  // written.
  bool keepMarkup = false;
  // Paragraph marks (IsParagraphMark: where the source had empty lines) each write a
  // line break instead of a piece: in one line of text a "\n", after which the next piece
  // goes without its blank ("… schläft .\nDer Hund …"); with sentencePerLine an empty
  // line. Marks in a row give one break, marks before the first piece or after the last
  // none, and a mark is never written as markup, whatever the table or keepMarkup say.
  // Off: a mark is a markup line like any other.
  bool keepParagraphs = false;
};

// Where the text stands between one line of a list and the next: what the breaks of
// sentencePerLine and keepParagraphs follow from. A text starts with the default.
struct LineState {
  bool atLineStart = true;        // at the start of a line of text (sentencePerLine)
  bool wrotePiece = false;        // a piece has been written (keepParagraphs)
  bool paragraphPending = false;  // a paragraph mark came after the last piece written
};

// The table and options as the rules take them for a UTF-8 list: tags in UTF-8, "µ" as
// its two bytes.
struct Utf8Rules {
  std::vector<TagRow> rows;
  TargetSets sets;
  TransferOptions options;
};
Utf8Rules RulesForUtf8(const std::vector<TagRow>& ansiRows, const TransferOptions& options);

// Whether a lemma is "<unknown>" in any letter case: taggers write it in lower case, the
// option's caption "<UnKnown>", older lists "<UNKNOWN>".
bool IsUnknownLemma(std::string_view lemma);

// Whether the text made under these sets and options leaves markup lines out: their
// lemma, the line itself, is written only for an empty tag in the lemma or lemma_POS set.
bool LeavesMarkupOut(const TargetSets& sets, const TransferOptions& options);

// The lemma to write for a line. Comparisons are exact and take the whole lemma.
std::string ResolveLemma(std::string_view line, const TransferOptions& options);
std::string ResolveLemma(const TaggedLine& line, const TransferOptions& options);

// Appends a blank and each piece a line yields under the given membership bits
// (lemma_POS, token_POS, token, lemma, POS, in that order); empty pieces add nothing.
void AppendLinePieces(std::string& out, const TaggedLine& line, std::uint8_t membership,
                      const TransferOptions& options);

// AppendLinePieces, and with sentencePerLine and keepParagraphs their breaks; state is
// where the text stands (LineState{} at its start).
void AppendLine(std::string& out, const TaggedLine& line, std::uint8_t membership, const TransferOptions& options,
                LineState& state);
// The final break of a text in sentencePerLine: when its last line has content.
void FinishLines(std::string& out, const TransferOptions& options, const LineState& state);

// The whole list as one line: empty, or beginning with a blank; never a line break
// (unless sentencePerLine or keepParagraphs).
std::string TransferTaggedList(std::string_view text, const TargetSets& sets,
                               const TransferOptions& options);

}  // namespace lexmora
