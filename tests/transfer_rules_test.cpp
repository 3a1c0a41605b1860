/*
 * Checks how a tagged list, with token, tag and lemma set apart by TABs, becomes running text.
 * Table rows go through BuildTargetSets, which gives one string of tags per kind of output;
 * TransferTaggedList looks up a line's tag in them and writes token, lemma, tag or a pair. Field
 * cutting, lemma resolution and text replacement are also tested on their own, so a failure there
 * points at the rule rather than at a whole list.
 */
#include <gtest/gtest.h>

#include "profiles/tag_transfer_table.h"
#include "transfer/replace_all_text.h"
#include "transfer/transfer_tagged_list.h"

namespace lexmora {
namespace {

// By position: the token for an unknown lemma, the token for a number's lemma, and a micro sign
// for the bar between alternative lemmas. A fourth value gives that sign's bytes; left out, it is
// the single byte \xB5.
const TransferOptions kAllOptions{true, true, true};
const TransferOptions kNoOptions{false, false, false};

// Eight lines; the lemma of "Weiden" holds two alternatives.
constexpr std::string_view kWorkedList =
    "Zwei\tCARD\t@card@\r\n"
    "Katzen\tNN\tKatze\r\n"
    "schliefen\tVVFIN\tschlafen\r\n"
    "unter\tAPPR\tunter\r\n"
    "alten\tADJA\talt\r\n"
    "Weiden\tNN\tWeide|Weiden\r\n"
    "Brelloh\tNE\t<UNKNOWN>\r\n"
    ".\t$.\t.\r\n";

TargetSets TableB() {
  TagTransferTable table;
  table.SetTarget(table.Find("CARD"), "token");
  table.SetTarget(table.Find("NN"), "token_POS");
  table.SetTarget(table.Find("VVFIN"), "lemma_POS");
  table.SetTarget(table.Find("ADJA"), "POS");
  table.SetTarget(table.Find("NE"), "token");
  table.SetChecked(table.Find("APPR"), false);
  return BuildTargetSets(table.Rows());
}

TEST(TransferTaggedList, WorkedExample) {
  const TargetSets tableA = BuildTargetSets(TagTransferTable().Rows());
  EXPECT_EQ(TransferTaggedList(kWorkedList, tableA, kAllOptions),
            " Zwei Katze schlafen unter alt Weide\xB5Weiden Brelloh .");
  // Brelloh appears although no option is on, because table B sends NE to its token. "unter" is
  // missing since its row is unchecked, and "alten" leaves its tag alone.
  EXPECT_EQ(TransferTaggedList(kWorkedList, TableB(), kNoOptions),
            " Zwei Katzen_NN schlafen_VVFIN ADJA Weiden_NN Brelloh .");
  EXPECT_EQ(TransferTaggedList(kWorkedList, tableA, {true, false, false}),
            " @card@ Katze schlafen unter alt Weide|Weiden Brelloh .");
}

TEST(TransferTaggedList, SentencePerLine) {
  TransferOptions lines = kAllOptions;
  lines.sentencePerLine = true;
  TagTransferTable unchecked;
  // Sentence breaks follow the tag $. in the list, not the table: with this row unchecked the full
  // stop is not written, yet "ja" and "nein" still get a line each.
  unchecked.SetChecked(unchecked.Find("$."), false);
  struct Case {
    const char* what;
    std::string list;
    TargetSets sets;
    std::string text;
  };
  const TargetSets tableA = BuildTargetSets(TagTransferTable().Rows());
  const Case cases[] = {
      {"the worked example", std::string(kWorkedList), tableA, "Zwei Katze schlafen unter alt Weide\xB5Weiden Brelloh .\n"},
      {"two sentences, the last without its full stop",
       "Ja\tITJ\tja\n!\t$.\t!\nNein\tPTKANT\tnein\n", tableA, "ja !\nnein\n"},
      {"a full stop the table leaves out still breaks", "Ja\tITJ\tja\n.\t$.\t.\nNein\tPTKANT\tnein\n",
       BuildTargetSets(unchecked.Rows()), "ja\nnein\n"},
      {"nothing written, no break", "Ja\tITJ\tja\n", BuildTargetSets({}), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TransferTaggedList(c.list, c.sets, lines), c.text) << c.what;
}

TEST(TaggedLine, FieldsAreCutAtTheFirstTwoTabs) {
  struct Case {
    std::string_view line, token, pos, lemma;
  };
  // With two or more TABs the lemma runs to the line's end, so "c\td" stays whole. With one TAB
  // the tag is empty; with none the whole line is the lemma.
  const Case cases[] = {
      {"", "", "", ""},
      {"ganze Zeile", "", "", "ganze Zeile"},
      {"Haus\tHaus", "Haus", "", "Haus"},
      {"Haus\tNN\tHaus", "Haus", "NN", "Haus"},
      {"a b\tN N\tc\td", "a b", "N N", "c\td"},
      {"\t\t", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TokenField(c.line), c.token) << c.line;
    EXPECT_EQ(PosField(c.line), c.pos) << c.line;
    EXPECT_EQ(LemmaField(c.line), c.lemma) << c.line;
  }
}

TEST(ReplaceAllText, ScansLeftToRightWithoutOverlap) {
  // The literals are split because a "b" or "c" right after \xB5 would be read as a further hex
  // digit.
  EXPECT_EQ(ReplaceAllText("a|b|c", "|", "\xB5"), "a\xB5" "b\xB5" "c");
  // Replaced text is not searched again: "aaaa" holds two matches and gives "aa", not "a".
  EXPECT_EQ(ReplaceAllText("aaaa", "aa", "a"), "aa");
  EXPECT_EQ(ReplaceAllText("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceAllText("abab", "ab", "ab"), "abab");
  // The replacement contains the search text, so a scan that went back over its own output would
  // never end.
  EXPECT_EQ(ReplaceAllText("xax", "a", "aa"), "xaax");
}

TEST(ResolveLemma, RulesAreExactAndTheFirstThatAppliesWins) {
  struct Case {
    std::string_view line;
    TransferOptions options;
    std::string lemma;
  };
  // The unknown mark matches in any letter case but must be the whole lemma: a trailing x keeps
  // it. The number marks are case-sensitive, and a bare CARD counts as one.
  const Case cases[] = {
      {"Brelloh\tNE\t<UNKNOWN>", kAllOptions, "Brelloh"},
      {"Brelloh\tNE\t<UNKNOWN>", kNoOptions, "<UNKNOWN>"},
      {"Brelloh\tNE\t<unknown>", kAllOptions, "Brelloh"},
      {"Brelloh\tNE\t<UnKnown>", kAllOptions, "Brelloh"},
      {"Brelloh\tNE\t<unknown>", kNoOptions, "<unknown>"},
      {"Brelloh\tNE\t<unknown>x", kAllOptions, "<unknown>x"},
      {"3\tCARD\t@card@", kAllOptions, "3"},
      {"3\tCARD\t@Card@", kAllOptions, "@Card@"},
      {"drei\tCARD\tCARD", kAllOptions, "drei"},
      {"3.\tADJA\t@ord@", kAllOptions, "3."},
      {"3.\tADJA\t@ord@", {true, false, true}, "@ord@"},
      {"x|y\tNN\ta|b|c", kAllOptions, "a\xB5" "b\xB5" "c"},
      {"x|y\tNN\ta|b|c", kNoOptions, "a|b|c"},
      {"x|y\tNN\ta|b", {true, true, true, kMicroSignUtf8}, "a\xC2\xB5" "b"},
      {"\tNE\t<UNKNOWN>", kAllOptions, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveLemma(c.line, c.options), c.lemma) << c.line;
}

TEST(BuildTargetSets, TakesCheckedRowsWithAnExactTargetWord) {
  const std::vector<TagRow> rows = {{"ADJA", "lemma", true}, {"NN", "lemma", true},
                                    {"VVFIN", "Lemma", true}, {"ART", "token", false},
                                    {"KON", "", true},        {"PPER", "POS", true}};
  const TargetSets sets = BuildTargetSets(rows);
  // A tag carries a # on both sides, so a search for #NN# cannot hit part of a longer tag.
  // "Lemma", the empty word and the unchecked ART add nothing.
  EXPECT_EQ(sets.lemma, "#ADJA##NN#");
  EXPECT_EQ(sets.pos, "#PPER#");
  EXPECT_EQ(sets.token, "");
  EXPECT_EQ(sets.tokenPos, "");
  EXPECT_EQ(sets.lemmaPos, "");
}

// Edge cases of whole lists, each under its own table.
TEST(TransferTaggedList, EdgeCases) {
  auto setsOf = [](std::vector<TagRow> rows) { return BuildTargetSets(rows); };
  const TargetSets delivered = BuildTargetSets(TagTransferTable().Rows());
  TagTransferTable unchecked;
  unchecked.UncheckAll();
  struct Case {
    const char* what;
    std::string_view list;
    TargetSets sets;
    std::string result;
  };
  // A line without a tag is looked up as ##. That is absent from "#NN#" but present where two tags
  // meet, as in "#A##B#", so such a line passes sets of two or more tags. "w|v" is then all lemma:
  // lemma_POS gives the lemma and "_", token_POS a lone "_", lemma the lemma again, while the
  // empty token and tag write nothing, not even a blank.
  const Case cases[] = {
      {"empty list", "", delivered, ""},
      {"all unchecked", kWorkedList, BuildTargetSets(unchecked.Rows()), ""},
      {"two tokens", "a\tX\tl\nb\tX\tm\n", setsOf({{"X", "token", true}}), " a b"},
      {"no TAB, delivered table", "ganze Zeile\n", delivered, " ganze Zeile"},
      {"no TAB, one-tag sets", "ganze Zeile\n", setsOf({{"NN", "lemma", true}}), ""},
      {"no TAB, every kind of set",
       "w|v\n",
       setsOf({{"A", "lemma_POS", true}, {"B", "lemma_POS", true}, {"A", "token_POS", true},
               {"B", "token_POS", true}, {"A", "token", true}, {"B", "token", true},
               {"A", "lemma", true}, {"B", "lemma", true}, {"A", "POS", true}, {"B", "POS", true}}),
       " w\xB5v_ _ w\xB5v"},
      {"empty line in two-tag sets", "\n", setsOf({{"A", "token_POS", true}, {"B", "token_POS", true}}),
       " _"},
      {"one TAB", "Haus\tHaus\n", delivered, " Haus"},
      {"four fields", "a\tNN\tb\tc\n", delivered, " b\tc"},
      {"empty token with token_POS", "\tNN\tx\n", setsOf({{"NN", "token_POS", true}}), " _NN"},
      {"empty token with token", "\tNN\tx\na\tNN\tb\n", setsOf({{"NN", "token", true}}), " a"},
      {"quotes pass", "\"\t$(\t\"\n'\t$(\t'\n", delivered, " \" '"},
      {"unknown target word", "a\tNN\tb\n", setsOf({{"NN", "Token", true}}), ""},
      {"bar in token kept", "a|b\tNN\tx|y\n", setsOf({{"NN", "token_POS", true}}), " a|b_NN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TransferTaggedList(c.list, c.sets, kAllOptions), c.result) << c.what;
  }
}

}  // namespace
}  // namespace lexmora
