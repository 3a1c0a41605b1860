#include "source_alignment.h"

#include "format_outputs.h"
#include "platform/code_page.h"

namespace lexmora {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

unsigned char ByteAt(std::string_view text, std::size_t at) {
  return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

// The length of the white space character (Unicode's White_Space) at text[at], or 0:
// one that breaks a line or one that stays inside it. The tokenizer splits at any of them.
std::size_t SpaceLength(std::string_view text, std::size_t at) {
  const std::size_t breaking = LineBreakingSpaceAt(text, at);
  return breaking != 0 ? breaking : InlineSpaceAt(text, at);
}

// How many line breaks the white space character at text[at] makes: a CR LF is one (its
// LF counts none after the CR), a paragraph separator two.
int BreaksOf(std::string_view text, std::size_t at, bool afterCr) {
  const unsigned char b = ByteAt(text, at), c = ByteAt(text, at + 1), d = ByteAt(text, at + 2);
  if (b == '\n') return afterCr ? 0 : 1;
  if (b == '\r' || b == '\v' || b == '\f') return 1;
  if (b == 0xC2 && c == 0x85) return 1;
  if (b == 0xE2 && c == 0x80 && d == 0xA8) return 1;
  if (b == 0xE2 && c == 0x80 && d == 0xA9) return 2;
  return 0;
}

// Whether the text ends in a white space character.
bool EndsInSpace(std::string_view text) {
  for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
    if (SpaceLength(text, text.size() - length) == length) return true;
  }
  return false;
}

}  // namespace

std::string ListAlignment::Reason() const {
  if (!endsEarly && wordsLeftOut > 0) {
    return "the tagger's list leaves out " + std::to_string(wordsLeftOut) + (wordsLeftOut == 1 ? " word" : " words") +
           " of " + std::to_string(sourceWords) + ", the first at word " + std::to_string(firstLeftOutWord) + ": " +
           leftOut;
  }
  if (!endsEarly) return {};
  return "the tagger's list stops at word " + std::to_string(stopsAtWord) + " of " + std::to_string(sourceWords) +
         ": " + wordsNotReached;
}

SourceAligner::SourceAligner(Refill refill, bool unheldAsQuestionMark)
    : refill_(std::move(refill)), unheldAsQuestionMark_(unheldAsQuestionMark) {}

void SourceAligner::Ensure(std::size_t n) {
  while (buffer_.size() < n && !ended_) {
    if (!refill_(buffer_)) ended_ = true;
  }
}

bool SourceAligner::SkipSpace() {
  int breaks = 0;
  bool afterCr = false;
  for (;;) {
    Ensure(at_ + 4);
    const std::size_t length = SpaceLength(buffer_, at_);
    if (length == 0) break;
    breaks += BreaksOf(buffer_, at_, afterCr);
    afterCr = buffer_[at_] == '\r';
    inWord_ = false;
    at_ += length;
  }
  return breaks >= 2;
}

std::size_t SourceAligner::Match(std::string_view token, std::size_t at) {
  std::size_t p = at;
  for (std::size_t t = 0; t < token.size();) {
    Ensure(p + 4);
    if (p >= buffer_.size()) return kNone;
    if (buffer_[p] == token[t]) {
      ++p;
      ++t;
      continue;
    }
    // A "?" the tagger read for a character its code page cannot hold: that character,
    // known, not guessed.
    if (unheldAsQuestionMark_ && token[t] == '?') {
      std::size_t length = 0;
      if (AnsiFromCodePoint(Utf8CodePointAt(buffer_, p, length)) == '?') {
        p += length;
        ++t;
        continue;
      }
    }
    return kNone;
  }
  return p - at;
}

void SourceAligner::Advance(std::size_t to) {
  while (at_ < to) {
    if (const std::size_t length = SpaceLength(buffer_, at_)) {
      inWord_ = false;
      at_ += length;
      continue;
    }
    if (!inWord_) ++words_;
    inWord_ = true;
    ++at_;
  }
  at_ = to;
}

SourcePlace SourceAligner::Place(std::string_view token) {
  ++result_.tokens;
  // What lies before the cursor is never looked at again: a piece's worth is let go.
  if (at_ >= (1u << 16) && at_ >= buffer_.size() / 2) {
    buffer_.erase(0, at_);
    at_ = 0;
  }
  SourcePlace place;
  const bool paragraph = SkipSpace();
  std::size_t from = at_;
  std::size_t length = token.empty() ? kNone : Match(token, at_);
  // Not where the last one ended: a token (or more) before it was changed. Looked for a
  // little further on, from a character's start.
  for (std::size_t p = at_ + 1; length == kNone && !token.empty() && p <= at_ + kLookAhead; ++p) {
    Ensure(p + token.size());
    if (p >= buffer_.size()) break;
    if ((static_cast<unsigned char>(buffer_[p]) & 0xC0) == 0x80) continue;
    // No token begins with white space (the "?" of a character ANSI cannot hold would
    // match a line separator there, and give a token of no form).
    if (SpaceLength(buffer_, p) > 0) continue;
    if ((length = Match(token, p)) != kNone) from = p;
  }
  if (length == kNone) {
    ++result_.changed;
    ++changedSinceAligned_;
    skippedWords_ = 0;
    return place;
  }
  const bool skips = from > at_;
  if (!skips && changedSinceAligned_ == 0) ConfirmSkipped();
  skippedWords_ = 0;
  if (skips && changedSinceAligned_ == 0) {
    // Nothing of the list stands for what lies between: held as left out until the
    // next token shows the list goes on from here.
    const std::uint64_t before = words_;
    const bool partOfWord = inWord_;
    skipped_ = Shown(at_, from);
    Advance(from);
    skippedWords_ = words_ - before + (partOfWord ? 1 : 0);
    skippedFromWord_ = partOfWord ? before : before + 1;
  }
  Advance(from + length);
  ++result_.aligned;
  changedSinceAligned_ = 0;
  result_.alignedThroughWord = words_;
  Ensure(at_ + 4);
  place.known = true;
  place.paragraphBefore = paragraph;
  place.form = std::string_view(buffer_).substr(from, length);
  // A token may end in white space the tokenizer kept (an ANSI tokenizer reads U+202F as
  // "?", which is found as that character): the writers trim it, and the blank is after.
  place.spaceAfter = at_ >= buffer_.size() || SpaceLength(buffer_, at_) > 0 || EndsInSpace(place.form);
  return place;
}

SourcePlace SourceAligner::PlaceLine(const TaggedLine& line) {
  if (IsParagraphMark(line)) return {};
  if (IsMarkupLine(line)) return Place(line.lemma);
  if (line.token.empty() && line.pos.empty() && line.lemma.empty()) return {};  // an empty line
  return Place(line.token);
}

void SourceAligner::ConfirmSkipped() {
  if (skippedWords_ == 0) return;
  if (result_.wordsLeftOut == 0) {
    result_.firstLeftOutWord = skippedFromWord_;
    result_.leftOut = std::move(skipped_);
  }
  result_.wordsLeftOut += skippedWords_;
  skippedWords_ = 0;
}

std::string SourceAligner::Shown(std::size_t from, std::size_t to) {
  constexpr std::size_t kShown = 60;
  Ensure(from + kShown + 4);
  to = std::min(to, buffer_.size());
  std::string shown;
  std::size_t p = from;
  while (p < to && shown.size() < kShown) {
    if (const std::size_t space = SpaceLength(buffer_, p)) {
      if (!shown.empty() && shown.back() != ' ') shown += ' ';
      p += space;
      continue;
    }
    const std::size_t length = std::max<std::size_t>(1, Utf8CharacterLength(buffer_, p));
    shown.append(buffer_, p, length);
    p += length;
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  while (p < to && SpaceLength(buffer_, p) > 0) p += SpaceLength(buffer_, p);
  if (p < to) shown += "\u2026";
  return shown;
}

ListAlignment SourceAligner::Finish() {
  ConfirmSkipped();
  SkipSpace();
  Ensure(at_ + 1);
  if (at_ < buffer_.size() && result_.aligned > 0 && changedSinceAligned_ == 0) {
    result_.endsEarly = true;
    // Inside a word an aligned token reached, or at the start of the next.
    result_.stopsAtWord = inWord_ ? words_ : words_ + 1;
    result_.wordsNotReached = Shown(at_, kNone);
  }
  // The words of the rest, counted a piece at a time.
  for (;;) {
    Advance(buffer_.size());
    buffer_.clear();
    at_ = 0;
    if (ended_ || !refill_(buffer_)) break;
  }
  ended_ = true;
  result_.sourceWords = words_;
  return result_;
}

ListAlignment AlignList(ByteChunkReader& list, TextEncoding listEncoding, const AlignedSource& source) {
  DecodedSource text(source.path, source.scan);
  SourceAligner aligner([&](std::string& out) { return text.Next(out); }, listEncoding == TextEncoding::Ansi);
  std::size_t malformed = 0;  // counted where the list is written in the formats
  ForEachListLineInUtf8(list, listEncoding, [&](const TaggedLine& line) { aligner.PlaceLine(line); }, malformed);
  return aligner.Finish();
}

}  // namespace lexmora
