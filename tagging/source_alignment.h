#pragma once
// A tagged list read beside its source text: each token (and markup line) found where it
// stood, in order, so that the outputs keep the source's spacing and a list that ends
// before its text is told. The source comes decoded as the run decodes it for the tagger,
// a piece at a time; only a piece and a short look ahead are held, whatever the text's
// size.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/text_decoder.h"
#include "platform/text_file.h"
#include "tag_file.h"
#include "transfer/corpus_format.h"

namespace lexmora {

// What reading a list beside its source found.
struct ListAlignment {
  std::uint64_t tokens = 0;   // token and markup lines of the list
  std::uint64_t aligned = 0;  // found where they stood
  // Not found: the tokenizer changed them (or they are not of this text). Counted, never
  // placed by guess.
  std::uint64_t changed = 0;
  std::uint64_t sourceWords = 0;         // runs of characters that are no white space
  std::uint64_t alignedThroughWord = 0;  // the last of them an aligned token reached (0: none)
  // Source words (or parts of them) that tokens found on both sides enclose, with no
  // changed token among them that could stand for them: the tagger lost them from the
  // middle of its list.
  std::uint64_t wordsLeftOut = 0;
  std::uint64_t firstLeftOutWord = 0;  // the first of them
  std::string leftOut;                 // the first of them, a line's worth
  // The list's last token was found in the source, and words of the source follow it:
  // the list stops before the text does. A list that ends in changed tokens may or may
  // not cover the rest, and is not said to stop.
  bool endsEarly = false;
  std::uint64_t stopsAtWord = 0;  // endsEarly: the first source word no token reached
  std::string wordsNotReached;    // endsEarly: the source from there, a line's worth

  // "the tagger's list stops at word N of M: …" or "the tagger's list leaves out N
  // words from word K of M on: …", or "" when it does neither.
  std::string Reason() const;
};

class SourceAligner {
 public:
  // Appends the next piece of the source text (UTF-8) to its argument; false at its end.
  using Refill = std::function<bool(std::string&)>;
  // unheldAsQuestionMark: the tagger read the text in ANSI, where a character the code
  // page cannot hold became "?", so a "?" of a token stands for such a character.
  SourceAligner(Refill refill, bool unheldAsQuestionMark);
  // Finds the next token (or markup line) of the list in the source: where the one
  // before ended, after white space; failing that, at most kLookAhead bytes further on
  // (what lies between belongs to tokens the tokenizer changed). The place's form holds
  // until the next call.
  SourcePlace Place(std::string_view token);
  // Places a list's line: its token, or the markup it is. Paragraph marks and empty
  // lines stand nowhere (an unknown place); a line of no token that is no markup is a
  // changed token.
  SourcePlace PlaceLine(const TaggedLine& line);
  // Reads the rest of the source and tells what was found. Throws what Refill throws.
  ListAlignment Finish();

  static constexpr std::size_t kLookAhead = 256;

 private:
  // At least n bytes from the buffer's start, unless the source ends before.
  void Ensure(std::size_t n);
  // Passes white space; whether it held an empty line.
  bool SkipSpace();
  // The length of the source that the token matches at `at`, or npos.
  std::size_t Match(std::string_view token, std::size_t at);
  // Moves to `to`, counting the words passed.
  void Advance(std::size_t to);
  // The source from `from` to `to` (at most a line's worth), white space as single blanks.
  std::string Shown(std::size_t from, std::size_t to);
  // Counts the words held as skipped as left out.
  void ConfirmSkipped();

  Refill refill_;
  bool unheldAsQuestionMark_;
  std::string buffer_;  // the source from some point before the cursor on
  std::size_t at_ = 0;  // the cursor: where the last token found ended
  bool ended_ = false;  // all of the source is in the buffer
  bool inWord_ = false;
  std::uint64_t words_ = 0;
  std::uint64_t changedSinceAligned_ = 0;
  // Words skipped to reach the last token found, held until the next token shows
  // whether the list goes on from there (then they are left out) or the match was
  // chance (a changed token found further on: then the next ones are not found).
  std::uint64_t skippedWords_ = 0, skippedFromWord_ = 0;
  std::string skipped_;
  ListAlignment result_;
};

// The source text as the run decodes it for the tagger, to read a list beside.
struct AlignedSource {
  std::filesystem::path path;
  SourceScan scan;
};

// Reads the list (in its encoding, as FeedList reads it) beside its source, as a run
// looks at a list once the tagger has written it. Throws Error when either cannot be
// read, or the source changed since it was scanned.
ListAlignment AlignList(ByteChunkReader& list, TextEncoding listEncoding, const AlignedSource& source);

}  // namespace lexmora
