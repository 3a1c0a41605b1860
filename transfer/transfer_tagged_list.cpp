#include "transfer_tagged_list.h"

#include "corpus_format.h"
#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/line_splitter.h"
#include "replace_all_text.h"

namespace lexmora {
namespace {

}  // namespace

bool IsUnknownLemma(std::string_view lemma) {
  constexpr std::string_view kUnknown = "<unknown>";
  if (lemma.size() != kUnknown.size()) return false;
  for (std::size_t i = 0; i < lemma.size(); ++i) {
    if (AsciiLower(lemma[i]) != kUnknown[i]) return false;
  }
  return true;
}

namespace {

bool ReplacedByToken(std::string_view lemma, const TransferOptions& options) {
  if (options.tokenForUnknown && IsUnknownLemma(lemma)) return true;
  return options.conserveNumbers && (lemma == "@card@" || lemma == "CARD" || lemma == "@ord@");
}

void AppendResolvedLemma(std::string& out, const TaggedLine& line, const TransferOptions& options) {
  if (options.microForBar && line.lemma.find('|') != std::string_view::npos) {
    // A lemma with "µ" in it can equal none of the replaced words.
    AppendReplacingAll(out, line.lemma, "|", options.microSign);
    return;
  }
  out += ReplacedByToken(line.lemma, options) ? line.token : line.lemma;
}

void AppendPiece(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  out += ' ';
  out += piece;
}

}  // namespace

Utf8Rules RulesForUtf8(const std::vector<TagRow>& ansiRows, const TransferOptions& options) {
  Utf8Rules rules{ansiRows, {}, options};
  for (TagRow& row : rules.rows) row.tag = Utf8FromAnsi(row.tag);
  rules.sets = BuildTargetSets(rules.rows);
  rules.options.microSign = kMicroSignUtf8;
  return rules;
}

std::string ResolveLemma(std::string_view line, const TransferOptions& options) {
  return ResolveLemma(SplitTaggedLine(line), options);
}

std::string ResolveLemma(const TaggedLine& line, const TransferOptions& options) {
  std::string lemma;
  AppendResolvedLemma(lemma, line, options);
  return lemma;
}

bool LeavesMarkupOut(const TargetSets& sets, const TransferOptions& options) {
  return !options.keepMarkup && (MembershipOf(sets, "") & (kInLemma | kInLemmaPos)) == 0;
}

void AppendLinePieces(std::string& out, const TaggedLine& line, std::uint8_t membership,
                      const TransferOptions& options) {
  if (options.keepMarkup && IsMarkupLine(line)) {
    AppendPiece(out, line.lemma);
    return;
  }
  if (membership & kInLemmaPos) {
    out += ' ';
    AppendResolvedLemma(out, line, options);
    out += '_';
    out += line.pos;
  }
  if (membership & kInTokenPos) {
    out += ' ';
    out += line.token;
    out += '_';
    out += line.pos;
  }
  if (membership & kInToken) AppendPiece(out, line.token);
  if (membership & kInLemma) {
    out += ' ';
    const std::size_t before = out.size();
    AppendResolvedLemma(out, line, options);
    if (out.size() == before) out.pop_back();  // an empty lemma leaves no blank
  }
  if (membership & kInPos) AppendPiece(out, line.pos);
}

void AppendLine(std::string& out, const TaggedLine& line, std::uint8_t membership, const TransferOptions& options,
                LineState& state) {
  if (options.keepParagraphs && IsParagraphMark(line)) {
    state.paragraphPending = state.wrotePiece;  // nothing written yet: no break before the text
    return;
  }
  const std::size_t before = out.size();
  AppendLinePieces(out, line, membership, options);
  if (!options.sentencePerLine && !options.keepParagraphs) return;
  if (out.size() > before) {
    // Every piece begins with its blank: a break takes its place, or at a line's start
    // it goes.
    if (state.paragraphPending) {
      out[before] = '\n';
      if (options.sentencePerLine && !state.atLineStart) out.insert(before, 1, '\n');  // ends the open line
      state.paragraphPending = false;
    } else if (options.sentencePerLine && state.atLineStart) {
      out.erase(before, 1);
    }
    state.atLineStart = false;
    state.wrotePiece = true;
  }
  if (options.sentencePerLine && line.pos == "$.") {
    out += '\n';
    state.atLineStart = true;
  }
}

void FinishLines(std::string& out, const TransferOptions& options, const LineState& state) {
  if (options.sentencePerLine && !state.atLineStart) out += '\n';
}

std::string TransferTaggedList(std::string_view text, const TargetSets& sets,
                               const TransferOptions& options) {
  std::string result;
  LineSplitter splitter;
  LineState state;
  auto convert = [&](std::string_view raw, LineTabs tabs) {
    const TaggedLine line = SplitTaggedLine(raw, tabs);
    AppendLine(result, line, MembershipOf(sets, line.pos), options, state);
  };
  splitter.Feed(text, convert);
  splitter.Finish(convert);
  FinishLines(result, options, state);
  return result;
}

}  // namespace lexmora
