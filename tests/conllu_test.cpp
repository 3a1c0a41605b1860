/*
 * Feeds tagged word lists to the writers of CoNLL-U and vertical text and compares what they hand
 * on with expected output, byte for byte or by the size of its sentences. Cases() supplies lists
 * and expected files; Written() runs one case through a writer, and both the comparison and the
 * run of the external format checker build on it. The checker is in turn tested with files that
 * break one rule each, so that its silence about the writer's output means something. Those
 * checker tests are built only where a Python interpreter and the checker script are configured.
 * The last tests hold the mapping from tagset to universal tags against the universal tag names
 * and against the table in the documentation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "platform/process.h"
#include "profiles/tag_transfer_table.h"
#include "temp_folder.h"
#include "transfer/corpus_format.h"
#include "transfer/universal_tags.h"

namespace lexmora {
namespace {

using test::TempFolder;

// One input document: what StartText is told about it, and the tagged list whose lines follow.
struct Text {
  FormatText text;
  std::string list;  // lines joined by "\n"
};

// The texts of a case go through a single writer, so expected is the joined output of them in
// order, and a case with several texts also shows that sentence numbers start again at 1 with a
// new document.
struct ConlluCase {
  const char* name;
  std::vector<Text> texts;
  FormatOptions options;
  std::string expected;
  // Left at 0, it demands that the writer reports no markup dropped. Paragraph marks do not count:
  // the first case has three of them and expects 0, while "markup left out" expects 3 for <SNIP>,
  // <Arne> and <p>.
  std::uint64_t markupLeftOut = 0;
};

// Runs the case as a caller of the writer would: StartText, one Line for each list line, EndText,
// text after text. The sink appends to out, which is declared before the writer and so outlives
// it. Pass markupLeftOut to get the writer's count as well; null skips it.
std::string Written(const ConlluCase& c, std::uint64_t* markupLeftOut = nullptr) {
  std::string out;
  const auto writer = MakeConlluWriter(c.options, [&](std::string_view part) { out += part; });
  for (const Text& text : c.texts) {
    writer->StartText(text.text);
    std::string_view rest = text.list;
    while (!rest.empty()) {
      // Without a further line break find gives npos, and min turns that into the end of the list.
      // "\n\n\t\t" thus gives three lines: two empty ones and "\t\t". A line break at the very end
      // of a list adds no empty line after it.
      const std::size_t end = std::min(rest.find('\n'), rest.size());
      writer->Line(SplitTaggedLine(rest.substr(0, end)));
      // The last line has no line break to skip, so end + 1 would be one more than is left, and
      // remove_prefix past the end is undefined; min stops it at the end.
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    writer->EndText();
  }
  // Read only after the last EndText, so that the count covers the whole run.
  if (markupLeftOut) *markupLeftOut = writer->MarkupLeftOut();
  return out;
}

// The cases show what the switches do: tokenForUnknown puts the word in place of <unknown>,
// conserveNumbers puts it in place of @card@ and @ord@, and keepMarkup writes a markup line as a
// token with the tag X. Paragraphs stay at their default here.
FormatOptions Options(bool tokenForUnknown, bool conserveNumbers, bool keepMarkup) {
  FormatOptions options;
  options.lemmas.tokenForUnknown = tokenForUnknown;
  options.lemmas.conserveNumbers = conserveNumbers;
  options.keepMarkup = keepMarkup;
  return options;
}
// Lemmas resolved, markup dropped. Cases with other options state them, so a change here alters
// the expected output of the cases that name kDefault.
const FormatOptions kDefault = Options(true, true, false);

// Named("p") is the file p.txt with the id p and no metadata. The two differ on purpose: "# newdoc
// id" shows p.txt, while sentence ids are built from p, as in p-1.
FormatText Named(const std::string& id) { return {id + ".txt", id, {}}; }

// Input and the exact output due for it. Literals are split after some \x escapes because an
// escape takes in as many hex digits as follow: in "schl\xC3\xA4" "ft" the f would otherwise
// become part of the byte. The outputs must also satisfy the format checker, since
// OutputPassesTheFormatChecker writes these same cases to files.
std::vector<ConlluCase> Cases() {
  return {
      {"two sentences, paragraphs and metadata",
       {{{"briefe/a.txt", "briefe/a", {{"Autor", "Anna M\xC3\xBCller"}, {"Jahr", "1901"}}},
         "Die\tART\tdie\nKatze\tNN\tKatze\nschl\xC3\xA4" "ft\tVVFIN\tschlafen\n.\t$.\t.\n"
         "<lexmora-paragraph/>\n<lexmora-paragraph/>\nSie\tPPER\tsie\ntr\xC3\xA4umt\tVVFIN\ttr\xC3\xA4umen\n"
         "!\t$.\t!\n<lexmora-paragraph/>"}},
       kDefault,
       "# newdoc id = briefe/a.txt\n"
       "# meta::Autor = Anna M\xC3\xBCller\n"
       "# meta::Jahr = 1901\n"
       "# sent_id = briefe%2Fa-1\n"
       "# text = Die Katze schl\xC3\xA4" "ft .\n"
       "1\tDie\tdie\tDET\tART\t_\t_\t_\t_\t_\n"
       "2\tKatze\tKatze\tNOUN\tNN\t_\t_\t_\t_\t_\n"
       "3\tschl\xC3\xA4" "ft\tschlafen\tVERB\tVVFIN\t_\t_\t_\t_\t_\n"
       "4\t.\t.\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n"
       "# newpar\n"
       "# sent_id = briefe%2Fa-2\n"
       "# text = Sie tr\xC3\xA4umt !\n"
       "1\tSie\tsie\tPRON\tPPER\t_\t_\t_\t_\t_\n"
       "2\ttr\xC3\xA4umt\ttr\xC3\xA4umen\tVERB\tVVFIN\t_\t_\t_\t_\t_\n"
       "3\t!\t!\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n"},
      // A paragraph mark ends a sentence without "$."; one at the list's start marks the
      // first sentence (paragraphs not said to be kept); the text's end closes the last.
      {"paragraphs without sentence ends",
       {{Named("p"), "<lexmora-paragraph/>\nEins\tCARD\t@card@\n<lexmora-paragraph/>\nZwei\tCARD\t@card@"}},
       kDefault,
       "# newdoc id = p.txt\n"
       "# newpar\n"
       "# sent_id = p-1\n"
       "# text = Eins\n"
       "1\tEins\tEins\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "\n"
       "# newpar\n"
       "# sent_id = p-2\n"
       "# text = Zwei\n"
       "1\tZwei\tZwei\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "\n"},
      // Kept paragraphs begin with the text, as its first sentence does.
      {"paragraphs kept",
       {{Named("p"), "Eins\tCARD\t@card@\n<lexmora-paragraph/>\nZwei\tCARD\t@card@\n.\t$.\t.\n<lexmora-paragraph/>"},
        {Named("q"), "<lexmora-paragraph/>\nDrei\tCARD\t@card@"}},
       [] {
         // With paragraphs set, p-1 gets "# newpar" although its list starts without a mark, and
         // the mark that opens q's list does not lead to a second one. The lemma options keep
         // their defaults, with which @card@ is expected to become the word.
         FormatOptions options;
         options.paragraphs = true;
         return options;
       }(),
       "# newdoc id = p.txt\n"
       "# newpar\n"
       "# sent_id = p-1\n"
       "# text = Eins\n"
       "1\tEins\tEins\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "\n"
       "# newpar\n"
       "# sent_id = p-2\n"
       "# text = Zwei .\n"
       "1\tZwei\tZwei\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "2\t.\t.\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n"
       "# newdoc id = q.txt\n"
       "# newpar\n"
       "# sent_id = q-1\n"
       "# text = Drei\n"
       "1\tDrei\tDrei\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "\n"},
      {"a list without a sentence end",
       {{Named("ohne"), "und\tKON\tund\ndann\tADV\tdann"}},
       kDefault,
       "# newdoc id = ohne.txt\n"
       "# sent_id = ohne-1\n"
       "# text = und dann\n"
       "1\tund\tund\tCCONJ\tKON\t_\t_\t_\t_\t_\n"
       "2\tdann\tdann\tADV\tADV\t_\t_\t_\t_\t_\n"
       "\n"},
      // A document exists only through its sentences: an empty text writes nothing, not
      // even between two others.
      {"empty lists", {{Named("leer"), ""}, {Named("a"), "Ja\tPTKANT\tja"}, {Named("nur-leer"), "\n\n\t\t"}},
       kDefault,
       "# newdoc id = a.txt\n"
       "# sent_id = a-1\n"
       "# text = Ja\n"
       "1\tJa\tja\tPART\tPTKANT\t_\t_\t_\t_\t_\n"
       "\n"},
      // Alternative lemmas keep their bar whatever the option for the running text says.
      {"lemmas resolved",
       {{Named("l"),
         "Weiden\tNN\tWeide|Weiden\nBrelloh\tNE\t<unknown>\n3\tCARD\t@card@\n3.\tADJA\t@ord@\n"
         "ohne\tAPPR\t\n\tART\t<unknown>"}},
       kDefault,
       "# newdoc id = l.txt\n"
       "# sent_id = l-1\n"
       "# text = Weiden Brelloh 3 3. ohne _\n"
       "1\tWeiden\tWeide|Weiden\tNOUN\tNN\t_\t_\t_\t_\t_\n"
       "2\tBrelloh\tBrelloh\tPROPN\tNE\t_\t_\t_\t_\t_\n"
       "3\t3\t3\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "4\t3.\t3.\tADJ\tADJA\t_\t_\t_\t_\t_\n"
       "5\tohne\t_\tADP\tAPPR\t_\t_\t_\t_\t_\n"
       "6\t_\t_\tDET\tART\t_\t_\t_\t_\t_\n"
       "\n"},
      {"lemmas as the tagger wrote them",
       {{Named("l"), "Brelloh\tNE\t<unknown>\n3\tCARD\t@card@\n3.\tADJA\t@ord@"}},
       Options(false, false, false),
       "# newdoc id = l.txt\n"
       "# sent_id = l-1\n"
       "# text = Brelloh 3 3.\n"
       "1\tBrelloh\t<unknown>\tPROPN\tNE\t_\t_\t_\t_\t_\n"
       "2\t3\t@card@\tNUM\tCARD\t_\t_\t_\t_\t_\n"
       "3\t3.\t@ord@\tADJ\tADJA\t_\t_\t_\t_\t_\n"
       "\n"},
      // Markup left out neither ends nor splits a sentence, wherever it stands.
      {"markup left out",
       {{Named("m"), "<SNIP>\nHallo\tITJ\thallo\n<Arne>\n!\t$.\t!\n<p>"}},
       kDefault,
       "# newdoc id = m.txt\n"
       "# sent_id = m-1\n"
       "# text = Hallo !\n"
       "1\tHallo\thallo\tINTJ\tITJ\t_\t_\t_\t_\t_\n"
       "2\t!\t!\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n",
       3},
      {"markup kept",
       {{Named("m"), "<SNIP>\nHallo\tITJ\thallo\n<Arne>\n!\t$.\t!\n<p>"}},
       Options(true, true, true),
       "# newdoc id = m.txt\n"
       "# sent_id = m-1\n"
       "# text = <SNIP> Hallo <Arne> !\n"
       "1\t<SNIP>\t<SNIP>\tX\t_\t_\t_\t_\t_\t_\n"
       "2\tHallo\thallo\tINTJ\tITJ\t_\t_\t_\t_\t_\n"
       "3\t<Arne>\t<Arne>\tX\t_\t_\t_\t_\t_\t_\n"
       "4\t!\t!\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n"
       "# sent_id = m-2\n"
       "# text = <p>\n"
       "1\t<p>\t<p>\tX\t_\t_\t_\t_\t_\t_\n"
       "\n"},
      // Lines of odd lists: no column is ever empty, holds a control character or white
      // space at its ends, and XPOS no blank; what comes in decomposed goes out in NFC.
      {"odd lines",
       {{Named("odd"),
         "ohne Tab\n \tXY\t \nx \tNN\t y\na\x0C" "b\tb c\td\xC2\x85" "e\n"
         "u\xCC\x88" "ber\tAPPR\tu\xCC\x88" "ber\nZ\tUNBEKANNT\tz\n\n\t\t\nnur ein\tTab"}},
       kDefault,
       "# newdoc id = odd.txt\n"
       "# sent_id = odd-1\n"
       "# text = _ _ x a b \xC3\xBC" "ber Z nur ein\n"
       "1\t_\tohne Tab\tX\t_\t_\t_\t_\t_\t_\n"
       "2\t_\t_\tX\tXY\t_\t_\t_\t_\t_\n"
       "3\tx\ty\tNOUN\tNN\t_\t_\t_\t_\t_\n"
       "4\ta b\td e\tX\tb_c\t_\t_\t_\t_\t_\n"
       "5\t\xC3\xBC" "ber\t\xC3\xBC" "ber\tADP\tAPPR\t_\t_\t_\t_\t_\n"
       "6\tZ\tz\tX\tUNBEKANNT\t_\t_\t_\t_\t_\n"
       "7\tnur ein\tTab\tX\t_\t_\t_\t_\t_\t_\n"
       "\n"},
      // A control character that is no white space is a visible U+FFFD: a word holding one
      // is not split, a word of nothing else not emptied, and "# text" reads as the source.
      {"controls",
       {{Named("c"), "\x01\tXY\t\x01\na\xC2\x81" "b\tNN\tab\n"}},
       kDefault,
       "# newdoc id = c.txt\n"
       "# sent_id = c-1\n"
       "# text = \xEF\xBF\xBD a\xEF\xBF\xBD" "b\n"
       "1\t\xEF\xBF\xBD\t\xEF\xBF\xBD\tX\tXY\t_\t_\t_\t_\t_\n"
       "2\ta\xEF\xBF\xBD" "b\tab\tNOUN\tNN\t_\t_\t_\t_\t_\n"
       "\n"},
      // Ids of texts in folders and with blanks stay one word, and unique; names and
      // values of metadata stay one "key = value" line.
      {"two texts",
       {{{"briefe/mein brief.txt", "briefe/mein brief", {{"Ort / Jahr", "Bremen\t1901 "}, {"leer", " "}}},
         "A\tNE\tA\n.\t$.\t.\nB\tNE\tB\n.\t$.\t."},
        {{"100%.txt", "100%", {{"a=b#c:d", "x\ny"}}}, "C\tNE\tC"}},
       kDefault,
       "# newdoc id = briefe/mein brief.txt\n"
       "# meta::Ort___Jahr = Bremen 1901\n"
       "# meta::leer =\n"
       "# sent_id = briefe%2Fmein%20brief-1\n"
       "# text = A .\n"
       "1\tA\tA\tPROPN\tNE\t_\t_\t_\t_\t_\n"
       "2\t.\t.\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n"
       "# sent_id = briefe%2Fmein%20brief-2\n"
       "# text = B .\n"
       "1\tB\tB\tPROPN\tNE\t_\t_\t_\t_\t_\n"
       "2\t.\t.\tPUNCT\t$.\t_\t_\t_\t_\t_\n"
       "\n"
       "# newdoc id = 100%.txt\n"
       "# meta::a_b_c_d = x y\n"
       "# sent_id = 100%25-1\n"
       "# text = C\n"
       "1\tC\tC\tPROPN\tNE\t_\t_\t_\t_\t_\n"
       "\n"},
  };
}

// A failed case does not stop the loop, so one run reports the others too, and c.name tells them
// apart.
TEST(ConlluWriter, WritesTheListsAsExpected) {
  for (const ConlluCase& c : Cases()) {
    std::uint64_t markupLeftOut = 0;
    EXPECT_EQ(Written(c, &markupLeftOut), c.expected) << c.name;
    EXPECT_EQ(markupLeftOut, c.markupLeftOut) << c.name;
  }
}

// However long a list runs without a sentence's end, a writer holds at most a bounded
// sentence: it ends one after so many tokens or bytes and hands it on before the text's
// end.
TEST(FormatWriters, EndASentenceAtTheBound) {
  // A run of the same token over and over. A sentences value of 0 means that the exact number is
  // not checked, only that there is more than one.
  struct Case {
    const char* what;
    std::string token;
    std::size_t tokens;
    std::size_t sentences;
  };
  // Five full sentences and one token more make six, so a bound that is off by one in either
  // direction is noticed at this length. In the second row a line has 4000 + 4 + 4000 = 8004
  // bytes, so 100 of them come to 800,400 bytes.
  const Case cases[] = {
      {"tokens without a sentence's end", "Weidenkaetzchen", 5 * kSentenceTokensAtMost + 1, 6},
      {"long tokens", std::string(4000, 'x'), 100, 0},  // ends by bytes: sentences counted below
  };
  // Both writers are held to the same bounds, and only the text that starts a sentence differs
  // between them.
  for (const bool conllu : {false, true}) {
    for (const Case& c : cases) {
      std::string out;
      const auto sink = [&](std::string_view part) { out += part; };
      const auto writer = conllu ? MakeConlluWriter(kDefault, sink) : MakeVerticalTextWriter(kDefault, sink);
      writer->StartText(Named("a"));
      // The lemma repeats the token and the tag NN ends no sentence, so nothing but the bound can
      // close one before EndText.
      const std::string line = c.token + "\tNN\t" + c.token;
      for (std::size_t i = 0; i < c.tokens; ++i) writer->Line(SplitTaggedLine(line));
      // Measured before EndText: a writer that kept the whole list until then would have handed on
      // next to nothing by this point.
      const std::size_t handedBeforeTheEnd = out.size();
      writer->EndText();
      const std::string what = std::string(conllu ? "CoNLL-U, " : "vertical text, ") + c.what;
      EXPECT_GT(handedBeforeTheEnd, out.size() / 2) << what;
      // A string that occurs once at the start of a sentence, so counting it counts sentences, and
      // the distance between two of them is the size of one. The tokens used here contain neither
      // string.
      const std::string start = conllu ? "# sent_id" : "<s>\n";
      std::size_t sentences = 0, longest = 0, at = 0;
      for (std::size_t from = out.find(start); from != std::string::npos; from = out.find(start, from + 1)) {
        ++sentences;
        // An at of 0 stands for no start seen yet, so the first one only sets the mark. The
        // distance runs from start to start; the last sentence has no start after it and is not
        // measured.
        if (at > 0) longest = std::max(longest, from - at);
        at = from;
      }
      if (c.sentences > 0) {
        EXPECT_EQ(sentences, c.sentences) << what;
      }
      // Needed for the long tokens, whose number of sentences is not given: without a second
      // sentence longest would stay 0 and the check below would pass without having measured
      // anything.
      EXPECT_GT(sentences, 1u) << what;
      // The bound is not met to the byte, as the output also holds comments and columns that are
      // not in the list. The slack is three list lines, which for the long tokens is 24,012 bytes.
      EXPECT_LT(longest, kSentenceBytesAtMost + 3 * line.size()) << what;
    }
  }
}

#if defined(LEXMORA_PYTHON) && defined(LEXMORA_CHECK_CONLLU)
// The checker of the format's rules, run on the .conllu files of a folder (as "./NAME"):
// its exit code and what it wrote to its error stream.
ProgramOutcome Check(const TempFolder& folder) {
  const ProgramOutcome outcome =
      RunAndWatch(LEXMORA_PYTHON, LEXMORA_CHECK_CONLLU, ".", std::chrono::seconds(60), folder.Path());
  // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(outcome.started) << outcome.errorOutput;
  // A cut report could lack faults that the checker did find, and the search for them would then
  // fail for the wrong reason.
  EXPECT_LT(outcome.errorOutput.size(), kErrorOutputLimit) << "the checker's report was cut";
  return outcome;
}

// Ties the expected texts above to the format itself: a mistake shared by the writer and the
// expected output would pass the comparison but not the checker.
TEST(ConlluWriter, OutputPassesTheFormatChecker) {
  TempFolder folder;
  int number = 0;
  // One file for each case, because ids such as l-1, m-1 and p-1 come back in several cases. The
  // test therefore also relies on ids having to be unique within a file and not within the folder.
  for (const ConlluCase& c : Cases()) test::WriteBytes(folder / (std::to_string(++number) + ".conllu"), Written(c));
  const ProgramOutcome outcome = Check(folder);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
}

// The checker is only worth its silence if it speaks up: each file breaks one rule, and
// the report names the file, the line and the rule.
TEST(ConlluChecker, NamesTheRuleBroken) {
  const std::string kSentence =
      "# sent_id = s-1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n";
  // The rule is the part of the report that follows the file name: the line, then the message. It
  // is searched for as a substring, so the checker may add more after it.
  const struct {
    std::string conllu;
    std::string rule;
  } kBad[] = {
      {"# sent_id = s-1\n# text = \xFF\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":2: not UTF-8"},
      {"# sent_id = s-1\r\n# text = A\r\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\r\n\r\n", ":1: a line break other than LF"},
      {"# sent_id = s-1\n# text = u\xCC\x88\n1\tu\xCC\x88\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":2: not in NFC"},
      {"# sent_id = s-1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\n\n", ":3: 9 columns, not 10"},
      {"# sent_id = s-1\n# text = A\n1\tA\t\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":3: LEMMA is empty"},
      {"# sent_id = s-1\n# text = A\n1\tA \ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":3: FORM begins or ends with white space"},
      {"# sent_id = s-1\n# text = A\n1\tA\ta\tNOUN\tN N\t_\t_\t_\t_\t_\n\n", ":3: XPOS holds white space"},
      {"# sent_id = s-1\n# text = A\n1\tA\x0C" "B\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":3: a control character in FORM"},
      {"# sent_id = s-1\n# text = A B\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n3\tB\tb\tNOUN\tNN\t_\t_\t_\t_\t_\n\n",
       ":4: ID 3 where 2 was due"},
      {"# sent_id = s-1\n# text = A\nx\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":3: ID x is no word index"},
      {kSentence + kSentence, ":5: sent_id s-1 not unique (first on line 1)"},
      {"# sent_id = a/b-1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":1: sent_id holds /"},
      {"# sent_id = s 1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":1: sent_id is not one word"},
      {"# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":2: a sentence without sent_id"},
      {"# sent_id = s-1\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":2: a sentence without text"},
      {"# sent_id = s-1\n# text = A\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":3: a second text"},
      {"# newdoc id = a\n# newdoc id = b\n" + kSentence, ":2: a second newdoc in one sentence"},
      {"# sent_id = s-1\n# newpar\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":2: newpar after sent_id"},
      {"# sent_id = s-1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n# x\n\n", ":4: a comment after the sentence's"},
      {"# sent_id = s-1 \n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n\n", ":1: a comment ends in white space"},
      {kSentence + "\n", ":5: a blank line that ends no sentence"},
      {"# newdoc id = a\n\n" + kSentence, ":2: a blank line after comments without a sentence"},
      {kSentence + "# newdoc id = b\n", ":5: comments after the last sentence"},
      {"# sent_id = s-1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n", ":3: no blank line after the last sentence"},
      {"# sent_id = s-1\n# text = A\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_", ":3: the file does not end with a line break"},
      {"# sent_id = s-1\n# text = AB\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\t_\n2\tB\tb\tNOUN\tNN\t_\t_\t_\t_\t_\n\n",
       ":2: text is not the forms joined as SpaceAfter says"},
      {"# sent_id = s-1\n# text = A B\n1\tA\ta\tNOUN\tNN\t_\t_\t_\t_\tSpaceAfter=No\n2\tB\tb\tNOUN\tNN\t_\t_\t_\t_\t_\n\n",
       ":2: text is not the forms joined as SpaceAfter says"},
  };
  TempFolder folder;
  // The one file without a fault, put beside the bad ones to show that the checker does not simply
  // object to everything. It also covers SpaceAfter=No: "(" and "A" are joined to what follows,
  // which gives "(A)".
  test::WriteBytes(folder / "good.conllu",
                   "# newdoc id = a\n# newpar\n" + kSentence +
                       "# sent_id = s-2\n# text = (A)\n1\t(\t(\tPUNCT\t$(\t_\t_\t_\t_\tSpaceAfter=No\n"
                       "2\tA\ta\tNOUN\tNN\t_\t_\t_\t_\tSpaceAfter=No\n3\t)\t)\tPUNCT\t$(\t_\t_\t_\t_\t_\n\n");
  // Files are numbered from 1 in the order of kBad. The loop that reads the report starts again at
  // 0 and counts the same way, so both must walk the table alike.
  int number = 0;
  for (const auto& bad : kBad) test::WriteBytes(folder / ("bad" + std::to_string(++number) + ".conllu"), bad.conllu);
  const ProgramOutcome outcome = Check(folder);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.errorOutput.find("good.conllu"), std::string::npos) << outcome.errorOutput;
  number = 0;
  for (const auto& bad : kBad) {
    // For the first row this is "./bad1.conllu:2: not UTF-8". The ".conllu" after the number keeps
    // bad1 from matching the report on bad11.
    const std::string fault = "./bad" + std::to_string(++number) + ".conllu" + bad.rule;
    EXPECT_NE(outcome.errorOutput.find(fault), std::string::npos) << fault << " not in:\n" << outcome.errorOutput;
  }
}

// With --sources, each document is held to its source text, decoded as a run decodes
// it: its sentences' "# text", one after the other, are all of the source and nothing
// else, markup left out aside.
TEST(ConlluChecker, HoldsEachDocumentToItsSource) {
  // A sentence of words, each "form" or "form|" for SpaceAfter=No; its text as they say.
  const auto sentence = [](const std::string& id, const std::vector<std::string>& words) {
    std::string text, lines;
    int number = 0;
    for (const std::string& word : words) {
      // A bar counts as the joining sign only behind something else, so "|" alone remains a word
      // of its own.
      const bool joined = word.size() > 1 && word.ends_with('|');
      const std::string form = joined ? word.substr(0, word.size() - 1) : word;
      // The last word is recognised by its address and not by its value, so an earlier word with
      // the same letters still gets its blank. {"Der", "Hund", "bellt|", "."} gives "Der Hund
      // bellt.".
      text += form + (joined || &word == &words.back() ? "" : " ");
      // The last word has no blank after it in the text but is still written with "_", unless it
      // carries a bar itself.
      lines += std::to_string(++number) + "\t" + form + "\t_\tX\tXY\t_\t_\t_\t_\t" + (joined ? "SpaceAfter=No" : "_") + "\n";
    }
    return "# sent_id = " + id + "\n# text = " + text + "\n" + lines + "\n";
  };
  TempFolder folder;
  // UTF-8 with a mark, CR LF, two blanks, a paragraph, markup the writer left out.
  test::WriteBytes(folder / "a.txt", "\xEF\xBB\xBF" "Der  Hund\r\nbellt.\r\n\r\n(<b>Laut</b>!)\r\n");
  // The length is passed because the literal contains zero bytes, at the first of which the string
  // would otherwise end. The ten bytes are five UTF-16 units, low byte first: "Käse.".
  test::WriteBytes(folder / "w.txt", std::string("K\0\xE4\0s\0e\0.\0", 10));  // UTF-16 without a mark
  // Matches the source although that has two blanks and a line break between these words: runs of
  // white space there count as the single blank of "# text".
  const std::string first = sentence("a-1", {"Der", "Hund", "bellt|", "."});
  // Gives "(Laut!)", the source's second paragraph without its <b> and </b>, so dropped markup
  // must not count as a difference.
  const std::string second = "# newpar\n" + sentence("a-2", {"(|", "Laut|", "!|", ")"});
  test::WriteBytes(folder / "good.conllu", "# newdoc id = a.txt\n" + first + second + "# newdoc id = w.txt\n" +
                                               sentence("w-1", {"K\xC3\xA4se|", "."}));
  const struct {
    std::string conllu;
    std::string rule;
  } kBad[] = {
      {"# newdoc id = a.txt\n" + sentence("a-1", {"Der", "Hund", "bellte|", "."}) + second,
       ":3: text is not a.txt's sentence there"},
      {"# newdoc id = a.txt\n" + first, ":8: a.txt goes on after its last sentence: '(Laut!)'"},
      {"# newdoc id = a.txt\n" + second + first, ":4: text is not a.txt's sentence there"},
      {"# newdoc id = b.txt\n" + first, ":1: the source b.txt cannot be read"},
      {"# newdoc\n" + first, ":1: a document without id"},
  };
  int number = 0;
  for (const auto& bad : kBad) test::WriteBytes(folder / ("bad" + std::to_string(++number) + ".conllu"), bad.conllu);
  // OutputOf returns only standard output, so 2>&1 brings in the error stream and the echo adds
  // the exit code as the last line. The quotes keep paths with blanks in one piece, and the cd
  // makes the reported names start with "./".
  const std::string said = test::OutputOf("cd '" + folder.Path().string() + "' && '" + LEXMORA_PYTHON + "' '" +
                                          LEXMORA_CHECK_CONLLU + "' --sources . . 2>&1; echo exit $?");
  EXPECT_TRUE(said.ends_with("exit 1\n")) << said;
  EXPECT_EQ(said.find("good.conllu"), std::string::npos) << said;
  number = 0;
  for (const auto& bad : kBad) {
    const std::string fault = "./bad" + std::to_string(++number) + ".conllu" + bad.rule;
    EXPECT_NE(said.find(fault), std::string::npos) << fault << " not in:\n" << said;
  }
}
#endif

// Looks up the tags of the default tagset and demands a valid universal tag for each, so a tag
// added there without a mapping fails here.
TEST(UniversalTags, CoverTheWholeTagset) {
  const std::vector<std::string_view> kUniversal = {"ADJ",  "ADP", "ADV",  "AUX",   "CCONJ", "DET",
                                                    "INTJ", "NOUN", "NUM", "PART",  "PRON",  "PROPN",
                                                    "PUNCT", "SCONJ", "SYM", "VERB", "X"};
  std::vector<std::string> tags = DefaultTags();
  // PROAV is looked up beside what DefaultTags gives; if the list held it too, it would merely be
  // tested twice.
  tags.push_back("PROAV");
  for (const std::string& tag : tags) {
    const std::string_view upos = UniversalTagOf(tag);
    EXPECT_NE(std::find(kUniversal.begin(), kUniversal.end(), upos), kUniversal.end()) << tag;
    // Only the tags of no word class go to X; every other one was looked up.
    EXPECT_EQ(upos == "X", tag == "FM" || tag == "TRUNC" || tag == "XY") << tag;
  }
  // The lookup is exact: another case, a mere beginning of a tag, an extra letter or a blank at
  // the end all lead to X, as does the empty tag.
  for (const char* other : {"", "nn", "NNX", "N", "$", "PTK", "VVFIN "}) EXPECT_EQ(UniversalTagOf(other), "X") << other;
}

#ifdef LEXMORA_UNIVERSAL_TAGS_DOC
// The table the documentation shows is the one the program uses.
TEST(UniversalTags, DocumentedAsUsed) {
  std::ifstream doc(LEXMORA_UNIVERSAL_TAGS_DOC);
  // Without the file there would be no rows to compare, so the test stops here and names the path.
  ASSERT_TRUE(doc) << LEXMORA_UNIVERSAL_TAGS_DOC;
  std::string line;
  int rows = 0;
  bool inTable = false;  // the section of the table, up to the next heading
  while (std::getline(doc, line)) {
    // A heading of whatever level ends the section, so a subheading placed inside it would hide
    // the rows below from the test.
    if (line.starts_with("#")) inTable = line.starts_with("#### Universal tags");
    // "| `TAG` | UPOS | ..."
    if (!inTable || line.rfind("| `", 0) != 0) continue;
    // In "| `NN` | NOUN | ..." the tag starts at 3 and its closing backtick is at 5; the next "| "
    // is at 7, so the universal tag starts at 9 and ends before the blank at 13.
    const std::size_t tagEnd = line.find('`', 3);
    const std::size_t uposStart = line.find("| ", tagEnd) + 2;
    const std::size_t uposEnd = line.find(' ', uposStart);
    const std::string tag = line.substr(3, tagEnd - 3);
    EXPECT_EQ(UniversalTagOf(tag), line.substr(uposStart, uposEnd - uposStart)) << line;
    ++rows;
  }
  // Without this count a renamed heading or another row format would leave nothing to compare and
  // the test would pass. A row added to or removed from the table needs a new number here.
  EXPECT_EQ(rows, 55);
}
#endif

}  // namespace
}  // namespace lexmora
