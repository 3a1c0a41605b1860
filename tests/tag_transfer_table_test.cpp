/*
 * Checks the tag table's default rows, its edits by row index and in bulk, and the replacing of
 * all rows, each test on a table of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "profiles/tag_transfer_table.h"

namespace lexmora {
namespace {

TEST(TagTransferTable, StartsWithTheFiftyFourTagsSortedAllLemmaAllChecked) {
  const TagTransferTable table;
  // Stops the test on a wrong size, since front() and back() below need a row.
  ASSERT_EQ(table.Size(), 54u);
  EXPECT_TRUE(std::ranges::is_sorted(table.Rows(), {}, &TagRow::tag));
  for (const TagRow& row : table.Rows()) {
    EXPECT_EQ(row.target, "lemma") << row.tag;
    EXPECT_TRUE(row.checked) << row.tag;
  }
  EXPECT_EQ(table.Rows().front().tag, "$(");
  EXPECT_EQ(table.Rows().back().tag, "XY");
}

TEST(TagTransferTable, EditingKeepsTheOtherAttribute) {
  TagTransferTable table;
  table.UncheckAll();
  // Runs after UncheckAll, so a bulk edit that reset the flag would show.
  table.SetAllTargets("token_POS");
  for (const TagRow& row : table.Rows()) EXPECT_EQ(row, (TagRow{row.tag, "token_POS", false}));
  table.CheckAll();
  table.SetTarget(table.Find("NN"), "");
  EXPECT_EQ(table.Rows()[table.Find("NN")], (TagRow{"NN", "", true}));
  // An unknown tag gives Size(), one past the last row, not an index to use.
  EXPECT_EQ(table.Find("nope"), table.Size());
}

TEST(TagTransferTable, ReplacedRowsAreSortedStably) {
  TagTransferTable table;
  // Both NN rows stay, POS before lemma as given; only ADJA moves ahead.
  table.ReplaceRows({{"NN", "POS", false}, {"ADJA", "token", true}, {"NN", "lemma", true}});
  EXPECT_EQ(table.Rows(), (std::vector<TagRow>{{"ADJA", "token", true},
                                               {"NN", "POS", false},
                                               {"NN", "lemma", true}}));
  table.ReplaceRows({});
  table.CheckAll();
  EXPECT_EQ(table.Size(), 0u);
}

}  // namespace
}  // namespace lexmora
