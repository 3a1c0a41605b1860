// Vertical text as the query engines' encoders read it, from tagged lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transfer/corpus_format.h"

namespace lexmora {
namespace {

// The list's lines through a writer as one text; the output, and the markup left out.
std::pair<std::string, std::uint64_t> Vertical(const std::string& list, const FormatOptions& options,
                                                const FormatText& text = {"a.txt", "a", {}}) {
  std::string out;
  // The writer hands its output over in pieces, appended here in order. The callback holds a
  // reference to out, which is declared first and so outlives the writer.
  auto writer = MakeVerticalTextWriter(options, [&](std::string_view bytes) { out += bytes; });
  writer->StartText(text);
  // A list that is not empty must end in a line feed: the last end + 1 then equals list.size() and
  // stops the loop. An empty list sends no line at all.
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\n', at);
    writer->Line(SplitTaggedLine(std::string_view(list).substr(at, end - at)));
    at = end + 1;
  }
  // Closes a sentence or paragraph still open, so a list that ends without $. gives complete
  // output too.
  writer->EndText();
  return {out, writer->MarkupLeftOut()};
}

TEST(VerticalText, ListsBecomeTextsOfSentencesOfTokens) {
  const std::string katzen =
      "Die\tART\tdie\nKatzen\tNN\tKatze\nschliefen\tVVFIN\tschlafen\n.\t$.\t.\n"
      "R&D\tNE\t<unknown>\n\"\t$(\t\"\n3\tCARD\t@card@\nWeiden\tNN\tWeide|Weiden\n";
  // By default the token stands in for an unknown lemma and for @card@, while the bar between
  // alternatives stays: "3" gets the lemma 3, "Weiden" keeps Weide|Weiden.
  FormatOptions plain;
  FormatOptions sets;
  // A set has a bar at both ends as well, even around one lemma: 3 becomes |3|.
  sets.lemmaSets = true;
  FormatOptions asWritten;
  asWritten.lemmas.tokenForUnknown = false;
  asWritten.lemmas.conserveNumbers = false;
  FormatOptions markupKept;
  markupKept.keepMarkup = true;
  FormatOptions paragraphs;
  paragraphs.paragraphs = true;
  struct Case {
    const char* what;
    std::string list;
    FormatOptions options;
    std::string vertical;
    // Counts left-out markup lines. Paragraph marks are not among them: without paragraphs asked
    // for, one still ends the sentence but the count stays 0.
    std::uint64_t markupLeftOut = 0;
  };
  // Sentences and paragraphs open with their first token, so empty lines, repeated paragraph marks
  // and a mark at the end leave no empty element behind. A kept markup line becomes a token whose
  // word and lemma are both the line, unlike "Hallo" without a TAB, whose word is "_". A control
  // character gives one U+FFFD however many bytes it has: \x01\xC2\x81 gives two.
  const Case cases[] = {
      {"two sentences, the last without $.", katzen, plain,
       "<text id=\"a\" file=\"a.txt\">\n<s>\nDie\tART\tdie\nKatzen\tNN\tKatze\nschliefen\tVVFIN\tschlafen\n.\t$.\t.\n</s>\n"
       "<s>\nR&amp;D\tNE\tR&amp;D\n&quot;\t$(\t&quot;\n3\tCARD\t3\nWeiden\tNN\tWeide|Weiden\n</s>\n</text>\n"},
      {"lemmas as sets", "Weiden\tNN\tWeide|Weiden\n3\tCARD\t@card@\n.\t$.\t.\n", sets,
       "<text id=\"a\" file=\"a.txt\">\n<s>\nWeiden\tNN\t|Weide|Weiden|\n3\tCARD\t|3|\n.\t$.\t|.|\n</s>\n</text>\n"},
      {"lemmas as the tagger wrote them", "R&D\tNE\t<unknown>\n3\tCARD\t@card@\n", asWritten,
       "<text id=\"a\" file=\"a.txt\">\n<s>\nR&amp;D\tNE\t&lt;unknown&gt;\n3\tCARD\t@card@\n</s>\n</text>\n"},
      {"an empty list", "", plain, "<text id=\"a\" file=\"a.txt\">\n</text>\n"},
      {"only empty lines", "\n\n", plain, "<text id=\"a\" file=\"a.txt\">\n</text>\n"},
      {"markup left out", "<Arne>\nHallo\tITJ\thallo\n<SNIP>\n", plain,
       "<text id=\"a\" file=\"a.txt\">\n<s>\nHallo\tITJ\thallo\n</s>\n</text>\n", 2},
      {"markup kept", "<Arne>\nHallo\tITJ\thallo\n", markupKept,
       "<text id=\"a\" file=\"a.txt\">\n<s>\n&lt;Arne&gt;\t\t&lt;Arne&gt;\nHallo\tITJ\thallo\n</s>\n</text>\n"},
      {"paragraphs", "<lexmora-paragraph/>\nEins\tCARD\teins\n<lexmora-paragraph/>\n<lexmora-paragraph/>\nZwei\tCARD\tzwei\n.\t$.\t.\n"
                     "<lexmora-paragraph/>\n",
       paragraphs,
       "<text id=\"a\" file=\"a.txt\">\n<p>\n<s>\nEins\tCARD\teins\n</s>\n</p>\n<p>\n<s>\nZwei\tCARD\tzwei\n.\t$.\t.\n</s>\n</p>\n"
       "</text>\n"},
      {"a line without TAB: a token without a word, written as CoNLL-U writes it", "Hallo\n", plain,
       "<text id=\"a\" file=\"a.txt\">\n<s>\n_\t\tHallo\n</s>\n</text>\n"},
      {"line and paragraph separators and NEL: blanks; other controls U+FFFD; each token on its line",
       "a\xE2\x80\xA8" "b\tN\xC2\x85N\tc\xE2\x80\xA9" "d\xC2\x9B" "e\n\x01\xC2\x81\tXY\t\x1B\n", plain,
       "<text id=\"a\" file=\"a.txt\">\n<s>\na b\tN N\tc d\xEF\xBF\xBD" "e\n"
       "\xEF\xBF\xBD\xEF\xBF\xBD\tXY\t\xEF\xBF\xBD\n</s>\n</text>\n"},
      {"a paragraph mark without paragraphs asked for", "Eins\tCARD\teins\n<lexmora-paragraph/>\nZwei\tCARD\tzwei\n", plain,
       "<text id=\"a\" file=\"a.txt\">\n<s>\nEins\tCARD\teins\n</s>\n<s>\nZwei\tCARD\tzwei\n</s>\n</text>\n"},
  };
  for (const Case& c : cases) {
    const auto [vertical, markup] = Vertical(c.list, c.options);
    EXPECT_EQ(vertical, c.vertical) << c.what;
    EXPECT_EQ(markup, c.markupLeftOut) << c.what;
  }
}

// The text's names and metadata as attributes the encoders take: names in lower case of
// letters, digits, "-" and "_", not beginning with a digit, each once; values escaped.
TEST(VerticalText, MetadataBecomesAttributesOfTheText) {
  const FormatText text{"briefe/\"1901\".txt", "briefe/\"1901\"",
                        {{"Autor Name", "M\xC3\xBCller & \"S\xC3\xB6hne\" <GmbH>"}, {"1901", "ja"}, {"ID", "x"}, {"Jahr", ""}}};
  // "1901" gets the prefix m_ because a name may not begin with a digit. "ID" becomes id_2 because
  // the tag's own id already holds the name. The empty value of "Jahr" is still written.
  EXPECT_EQ(Vertical("", {}, text).first,
            "<text id=\"briefe/&quot;1901&quot;\" file=\"briefe/&quot;1901&quot;.txt\" "
            "autor_name=\"M\xC3\xBCller &amp; &quot;S\xC3\xB6hne&quot; &lt;GmbH&gt;\" m_1901=\"ja\" id_2=\"x\" jahr=\"\">\n"
            "</text>\n");  // A cell of two lines, a file name with a TAB or a line feed: the tag stays one line.
  // CR and LF become a blank each, hence the two blanks after "zwei"; the control character \x01
  // becomes U+FFFD.
  const FormatText odd{"a\tb\n.txt", "a\tb\n", {{"Notiz", "zwei\r\nZeilen\x01\xE2\x80\xA8" "drei\xC2\x85"}}};
  EXPECT_EQ(Vertical("", {}, odd).first,
            "<text id=\"a b \" file=\"a b .txt\" notiz=\"zwei  Zeilen\xEF\xBF\xBD drei \">\n</text>\n");
  // Letters beyond ASCII spelled in it; others, as any character that is no letter, "_".
  const FormatText german{"a.txt", "a", {{"Gr\xC3\xB6\xC3\x9F" "e", "1"}, {"\xC3\x84RA", "2"}, {"caf\xC3\xA9", "3"},
                                         {"\xCE\xB1", "4"}, {"Groesse", "5"}}};
  // Duplicates are found after spelling out: the first column has already become groesse, so the
  // plain "Groesse" gets _2.
  EXPECT_EQ(Vertical("", {}, german).first,
            "<text id=\"a\" file=\"a.txt\" groesse=\"1\" aera=\"2\" cafe=\"3\" _=\"4\" groesse_2=\"5\">\n</text>\n");
  // Many columns of one name: numbered in time linear in their number.
  FormatText many{"a.txt", "a", {}};
  // Trying suffixes from _2 again for each of 20,000 columns would take about 200 million tries.
  for (int i = 0; i < 20000; ++i) many.metadata.emplace_back("a", "");
  const std::string tag = Vertical("", {}, many).first;
  EXPECT_NE(tag.find(" a=\"\" a_2=\"\" a_3=\"\""), std::string::npos);
  // The closing bracket in the search text shows that the highest number belongs to the last
  // attribute.
  EXPECT_NE(tag.find(" a_20000=\"\">"), std::string::npos);
}

}  // namespace
}  // namespace lexmora
