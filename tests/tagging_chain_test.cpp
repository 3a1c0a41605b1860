#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "profiles/tag_transfer_table.h"
#include "tagging/tagger_batch.h"
#include "temp_folder.h"
#include "transfer/tagged_line.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

// The demo installation, run through the batch as a corpus run does, gives tagged
// lists of three fields with STTS tags for every sample text.
TEST(TaggingChain, SampleCorpusGivesTaggedLists) {
  test::TempFolder folder;
  const std::set<std::string> tags(DefaultTags().begin(), DefaultTags().end());
  const auto batch = WriteTaggerBatch(LEXMORA_DEMO_TAGGER, "German", LEXMORA_TEMPLATE);
  ASSERT_TRUE(batch);
  for (const auto& entry : fs::directory_iterator(LEXMORA_DEMO_CORPUS)) {
    const fs::path output = folder / entry.path().filename().string();
    WriteAnsiText(output, "");
    EXPECT_TRUE(RunAndWait(batch->Path(), ShortPathOf(entry.path().string()), ShortPathOf(output.string())));
    const TextFile list = ReadTextFile(output);
    EXPECT_GT(list.lines.size(), 10u) << entry.path();
    for (const std::string& line : list.lines) {
      EXPECT_EQ(std::ranges::count(line, '\t'), 2) << line;
      EXPECT_TRUE(tags.contains(std::string(PosField(line)))) << line;
    }
  }
  batch->Remove();
  EXPECT_FALSE(fs::exists(batch->Path()));
}

}  // namespace
}  // namespace lexmora
