/*
 * Checks how the lines of a tagger's list are matched to the source text they came from. Each
 * table entry pairs a source with a list and the places, counts and reason expected. The test
 * hands the source to a SourceAligner through a callback, places the list's lines in order, and
 * calls Finish for the totals. The whole run is repeated with pieces of different sizes, which
 * must not change the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagging/source_alignment.h"

namespace lexmora {
namespace {

// A token's expected place: the form found in the source ("" when not found), and
// flags "s" (space after) and "p" (paragraph before).
struct Expected {
  std::string form;
  std::string flags;
};

// In each entry, aligned plus changed equals the list's lines without paragraph marks. The
// quotation mark case has seven lines: five are found, and the two straight quotes that replaced
// curly ones are changed.
struct AlignmentCase {
  const char* name;
  std::string source;             // UTF-8, as the run decodes it
  std::vector<std::string> list;  // the list's lines
  // When true, a ? in the list may stand for a source character that ANSI cannot hold. The
  // expected form is then the source's own text, not the tagger's.
  bool ansiTagger = false;
  // A paragraph mark needs an entry too, an empty one, or the sizes differ. The end of the text
  // counts as space after: the final full stop of "drei." has "s" with nothing behind it.
  std::vector<Expected> places;   // one a token or markup line
  // Source words are what white space separates, not tokens: "Der Hund (bellt).\n" gives six
  // tokens but three words. A next-line character separates as well, so "Zeile\xC2\x85hier." is
  // two words even though the tagger made one token of it.
  std::uint64_t aligned, changed, sourceWords;
  // Empty when nothing is reported. In "Erster Satz.  Zweiter\nSatz, weiter.\n" the list ends
  // after the second of five words, so it stops at word 3 of 5. With "Ende gut." only the full
  // stop is left, which belongs to word 2, hence word 2 of 2. A list ending in a changed token
  // gives no reason, since that token's place is unknown.
  std::string reason;             // ListAlignment::Reason()
};

// The search only moves forward, as the case with „ja“ and "nein" shows: the list's first straight
// quote is found before nein, so ja, which stands earlier, can no longer be found. The next quote
// matches the one after nein, which loses und, a quote, nein and another quote, until dazu is
// found again. That makes six aligned and five changed, and still no words reported as left out.
std::vector<AlignmentCase> Cases() {
  return {
      {"spacing and punctuation as the source has them",
       "Der Hund (bellt).\n",
       {"Der\tART\tder", "Hund\tNN\tHund", "(\t$(\t(", "bellt\tVVFIN\tbellen", ")\t$(\t)", ".\t$.\t."},
       false,
       {{"Der", "s"}, {"Hund", "s"}, {"(", ""}, {"bellt", ""}, {")", ""}, {".", "s"}},
       6, 0, 3, ""},
      {"CR LF, an empty line of blanks, a paragraph mark of the run",
       "Eins.\r\n \t\r\nZwei\r\ndrei.",
       {"Eins\tNN\tEins", ".\t$.\t.", "<lexmora-paragraph/>", "Zwei\tCARD\tzwei", "drei\tCARD\tdrei", ".\t$.\t."},
       false,
       {{"Eins", ""}, {".", "s"}, {"", ""}, {"Zwei", "sp"}, {"drei", ""}, {".", "s"}},
       5, 0, 3, ""},
      {"white space beyond ASCII parts tokens, a paragraph separator starts a paragraph",
       "Ein\xC2\xA0Satz\xE3\x80\x80hier.\xE2\x80\xA9Neu\xE2\x80\xA8" "da\xE2\x80\xAF!",
       {"Ein\tART\tein", "Satz\tNN\tSatz", "hier\tADV\thier", ".\t$.\t.", "Neu\tADJD\tneu", "da\tADV\tda",
        "!\t$.\t!"},
       false,
       {{"Ein", "s"}, {"Satz", "s"}, {"hier", ""}, {".", "s"}, {"Neu", "sp"}, {"da", "s"}, {"!", "s"}},
       7, 0, 6, ""},
      {"a character the ANSI tagger read as ? is known, a ? of the text is a ?",
       "\xC5\x81\xC3\xB3" "d\xC5\xBA liegt? Ja.",
       {"?\xC3\xB3" "d?\tNE\t?\xC3\xB3" "d?", "liegt\tVVFIN\tliegen", "?\t$.\t?", "Ja\tPTKANT\tja", ".\t$.\t."},
       true,
       {{"\xC5\x81\xC3\xB3" "d\xC5\xBA", "s"}, {"liegt", ""}, {"?", "s"}, {"Ja", ""}, {".", "s"}},
       5, 0, 3, ""},
      {"a token that ends in white space the ANSI tagger read as ? is followed by a blank",
       "Er kam\xE2\x80\xAF! Gut.",
       {"Er\tPPER\ter", "kam?\tVVFIN\tkommen", "!\t$.\t!", "Gut\tADJD\tgut", ".\t$.\t."},
       true,
       {{"Er", "s"}, {"kam\xE2\x80\xAF", "s"}, {"!", "s"}, {"Gut", ""}, {".", "s"}},
       5, 0, 4, ""},
      {"the ? of a separator ANSI cannot hold is found in no white space further on",
       "Gut.\n\xE2\x80\xA8Neue Zeile\xC2\x85hier.",
       {"Gut\tADJD\tgut", ".\t$.\t.", "?\t$.\t?", "Neue\tADJA\tneu", "Zeile?hier\tNN\tZeile?hier", ".\t$.\t."},
       true,
       {{"Gut", ""}, {".", "s"}, {"", ""}, {"Neue", "s"}, {"Zeile\xC2\x85hier", ""}, {".", "s"}},
       5, 1, 4, ""},
      {"tokens the tokenizer changed are counted, the next found again",
       "Er sagte \xE2\x80\x9Eja\xE2\x80\x9C laut.",
       {"Er\tPPER\ter", "sagte\tVVFIN\tsagen", "\"\t$(\t\"", "ja\tPTKANT\tja", "\"\t$(\t\"", "laut\tADJD\tlaut",
        ".\t$.\t."},
       false,
       {{"Er", "s"}, {"sagte", "s"}, {"", ""}, {"ja", ""}, {"", ""}, {"laut", ""}, {".", "s"}},
       5, 2, 4, ""},
      {"markup lines stand where the source has them",
       "Sieh <b>hier</b>!",
       {"Sieh\tVVIMP\tsehen", "<b>", "hier\tADV\thier", "</b>", "!\t$.\t!"},
       false,
       {{"Sieh", "s"}, {"<b>", ""}, {"hier", ""}, {"</b>", ""}, {"!", "s"}},
       5, 0, 2, ""},
      {"a list that stops before the text is told where",
       "Erster Satz.  Zweiter\nSatz, weiter.\n",
       {"Erster\tADJA\terst", "Satz\tNN\tSatz", ".\t$.\t."},
       false,
       {{"Erster", "s"}, {"Satz", ""}, {".", "s"}},
       3, 0, 5, "the tagger's list stops at word 3 of 5: Zweiter Satz, weiter."},
      {"a list that stops inside a word",
       "Ende gut.",
       {"Ende\tNN\tEnde", "gut\tADJD\tgut"},
       false,
       {{"Ende", "s"}, {"gut", ""}},
       2, 0, 2, "the tagger's list stops at word 2 of 2: ."},
      {"a list that ends in a changed token is not said to stop",
       "Ein Satz. Noch einer.",
       {"Ein\tART\tein", "Satz\tNN\tSatz", ".\t$.\t.", "XYZ\tNN\tXYZ"},
       false,
       {{"Ein", "s"}, {"Satz", ""}, {".", "s"}, {"", ""}},
       3, 1, 4, ""},
      {"a list that leaves out words in its middle is told where",
       "Eins zwei drei. Vier f\xC3\xBCnf sechs. Sieben.",
       {"Eins\tCARD\teins", "zwei\tCARD\tzwei", "drei\tCARD\tdrei", ".\t$.\t.", "Sieben\tCARD\tsieben", ".\t$.\t."},
       false,
       {{"Eins", "s"}, {"zwei", "s"}, {"drei", ""}, {".", "s"}, {"Sieben", ""}, {".", "s"}},
       6, 0, 7, "the tagger's list leaves out 3 words of 7, the first at word 4: Vier f\xC3\xBCnf sechs."},
      {"a mark left out of a word is told too",
       "Es geht? Ja.",
       {"Es\tPPER\tes", "geht\tVVFIN\tgehen", "Ja\tPTKANT\tja", ".\t$.\t."},
       false,
       {{"Es", "s"}, {"geht", ""}, {"Ja", ""}, {".", "s"}},
       4, 0, 3, "the tagger's list leaves out 1 word of 3, the first at word 2: ?"},
      {"a changed token found further on by chance leaves nothing out",
       "Er sagte \xE2\x80\x9Eja\xE2\x80\x9C und \"nein\" dazu.",
       {"Er\tPPER\ter", "sagte\tVVFIN\tsagen", "\"\t$(\t\"", "ja\tPTKANT\tja", "\"\t$(\t\"", "und\tKON\tund",
        "\"\t$(\t\"", "nein\tPTKANT\tnein", "\"\t$(\t\"", "dazu\tPAV\tdazu", ".\t$.\t."},
       false,
       {{"Er", "s"}, {"sagte", "s"}, {"\"", ""}, {"", ""}, {"\"", "s"}, {"", ""}, {"", ""}, {"", ""}, {"", ""},
        {"dazu", ""}, {".", "s"}},
       6, 5, 6, ""},
      {"a list of nothing but changed tokens is not said to stop",
       "Guten Tag.",
       {"Hallo\tITJ\thallo"},
       false,
       {{"", ""}},
       0, 1, 2, ""},
  };
}

// The parameter is an index into Cases(), so each entry runs as a test of its own.
class SourceAlignment : public testing::TestWithParam<std::size_t> {};

TEST_P(SourceAlignment, FindsEachTokenWhereItStood) {
  // Has to be a copy: the vector is a temporary, and a reference to its element would dangle after
  // this line.
  const AlignmentCase c = Cases()[GetParam()];
  // The source a few bytes at a time, cut anywhere but inside a character, as pieces of
  // a decoded text come: nothing may depend on where a piece ends.
  for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
    // Starts from zero for each piece size, together with a new aligner, because both are used up
    // by one pass.
    std::size_t given = 0;
    // The callback appends the next piece to out and returns true, or returns false once the whole
    // source has been given.
    SourceAligner aligner(
        [&](std::string& out) {
          if (given == c.source.size()) return false;
          // With pieces of one byte, a two-byte character such as \xC3\xB3 would be cut after its
          // first byte. The loop below sees that the next byte is a continuation byte, 10 in its
          // top bits, and moves the end past it, so both bytes go out together.
          std::size_t end = std::min(given + pieceSize, c.source.size());
          while (end < c.source.size() && (static_cast<unsigned char>(c.source[end]) & 0xC0) == 0x80) ++end;
          out.append(c.source, given, end - given);
          given = end;
          return true;
        },
        c.ansiTagger);
    std::vector<Expected> places;
    for (const std::string& line : c.list) {
      // Called for paragraph marks too, so that the aligner sees the complete list in order; only
      // the place it returns for them is left unchecked.
      const SourcePlace place = aligner.PlaceLine(SplitTaggedLine(line));
      if (IsParagraphMark(SplitTaggedLine(line))) {
        places.push_back({"", ""});
        continue;
      }
      std::string flags;
      // Flags count only for a token that was found, and s is added before p, so the table has to
      // write "sp" and not "ps".
      if (place.known && place.spaceAfter) flags += 's';
      if (place.known && place.paragraphBefore) flags += 'p';
      places.push_back({place.known ? std::string(place.form) : "", flags});
    }
    // Comes after the last line, since a list that stops early can be told only then. The word
    // count also covers the text behind the list's end.
    const ListAlignment result = aligner.Finish();
    // Stops the test here on a mismatch, because the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(places.size(), c.places.size()) << c.name;
    for (std::size_t i = 0; i < places.size(); ++i) {
      EXPECT_EQ(places[i].form, c.places[i].form) << c.name << ", line " << i << ", pieces of " << pieceSize;
      EXPECT_EQ(places[i].flags, c.places[i].flags) << c.name << ", line " << i << ", pieces of " << pieceSize;
    }
    EXPECT_EQ(result.aligned, c.aligned) << c.name;
    EXPECT_EQ(result.changed, c.changed) << c.name;
    EXPECT_EQ(result.sourceWords, c.sourceWords) << c.name;
    EXPECT_EQ(result.Reason(), c.reason) << c.name;
  }
}

// Range leaves out its end value, so the indices run from 0 to the last entry, and a new entry in
// the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, SourceAlignment, testing::Range(std::size_t{0}, Cases().size()));

}  // namespace
}  // namespace lexmora
