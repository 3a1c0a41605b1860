// Counting a tagged list: which lines are tokens, what is an unknown lemma, and which tags
// the table lacks.
#include "tagging/list_stats.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace lexmora {
namespace {

using Counts = std::map<std::string, TagCounts>;

TEST(ListStats, CountsTokensAndUnknownLemmasPerTag) {
  struct Case {
    const char* what;
    std::string list;
    Counts byTag;
  };
  const Case cases[] = {
      {"a byte-order mark is no part of the first token", "\xEF\xBB\xBF<s>\nDie\tART\tdie\n", {{"ART", {1, 0}}}},
      {"a CR alone ends a line", "Die\tART\tdie\rKatze\tNN\tKatze\r", {{"ART", {1, 0}}, {"NN", {1, 0}}}},
      {"empty lines and markup are no tokens", "<s>\n\n\r\nDie\tART\tdie\n</s>", {{"ART", {1, 0}}}},
      {"<unknown> in any letter case, and only the whole lemma",
       "a\tNN\t<unknown>\nb\tNN\t<UnKnOwN>\nc\tNN\t<unknown>s\nd\tNN\tunknown\n",
       {{"NN", {4, 2}}}},
      {"a token without its tag counts under the empty tag", "Katze\tKatze\n", {{"", {1, 0}}}},
      {"tags are bytes: letter case and the list's encoding are kept", "x\tnn\tx\ny\tNN\ty\n\xFC\t\xC4\t\xFC\n",
       {{"NN", {1, 0}}, {"nn", {1, 0}}, {"\xC4", {1, 0}}}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    test::WriteBytes(folder / "list.txt", c.list);
    const ListStats stats = CountTaggedList(folder / "list.txt");
    EXPECT_EQ(stats.byTag, c.byTag) << c.what;
    TagCounts sum;
    for (const auto& [tag, counts] : c.byTag) {
      sum.tokens += counts.tokens;
      sum.unknownLemmas += counts.unknownLemmas;
    }
    EXPECT_EQ(stats.total, sum) << c.what;
  }
}

// Markup lines are counted for the summary; the paragraph marks a run puts where its
// source had empty lines are its own, not the text's markup.
TEST(ListStats, ParagraphMarksAreNoMarkup) {
  test::TempFolder folder;
  test::WriteBytes(folder / "list.txt", "<Arne>\r\nHallo\tITJ\thallo\r\n<lexmora-paragraph/>\r\n<SNIP>\r\n");
  const ListStats stats = CountTaggedList(folder / "list.txt");
  EXPECT_EQ(stats.markupLines, 2u);
  EXPECT_EQ(stats.byTag, (Counts{{"ITJ", {1, 0}}}));
}

// A row makes a tag known whatever its target or check: only a tag without a row is one
// for which the recombination has no rule at all.
TEST(ListStats, TagsNotInTableAreThoseWithoutARow) {
  ListStats stats;
  stats.byTag = {{"PROAV", {3, 1}}, {"PAV", {2, 0}}, {"NN", {5, 2}}, {"", {1, 0}}};
  const std::vector<TagRow> rows = {{"PAV", "lemma", true}, {"NN", "lemmX", false}};
  EXPECT_EQ(TagsNotInTable(stats, rows), (Counts{{"", {1, 0}}, {"PROAV", {3, 1}}}));
}

}  // namespace
}  // namespace lexmora
