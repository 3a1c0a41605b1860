#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/error.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "profiles/tag_transfer_table.h"
#include "tagging/tagger_batch.h"
#include "demo_installations.h"
#include "temp_folder.h"
#include "transfer/tagged_line.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

// Each demo installation, run through the batch with its template as a corpus run does,
// gives tagged lists of three fields with STTS tags for every sample text; the current
// release's template asks for -no-unknown, so no lemma is "<unknown>" there.
TEST(TaggingChain, SampleCorpusGivesTaggedLists) {
  const std::set<std::string> tags(DefaultTags().begin(), DefaultTags().end());
  for (const test::DemoInstallation& installation : test::kDemoInstallations) {
    test::TempFolder folder;
    const auto batch = WriteTaggerBatch(installation.tagger, "German", installation.batchTemplate);
    ASSERT_TRUE(batch);
    int unknown = 0;
    for (const auto& entry : fs::directory_iterator(LEXMORA_DEMO_CORPUS)) {
      const fs::path output = folder / entry.path().filename().string();
      WriteAnsiText(output, "");
      EXPECT_TRUE(RunAndWait(batch->Path(), ShortPathOf(entry.path().string()), ShortPathOf(output.string())));
      const TextFile list = ReadTextFile(output);
      EXPECT_GT(list.lines.size(), 10u) << installation.name << " " << entry.path();
      for (const std::string& line : list.lines) {
        EXPECT_EQ(std::ranges::count(line, '\t'), 2) << installation.name << " " << line;
        EXPECT_TRUE(tags.contains(std::string(PosField(line)))) << installation.name << " " << line;
        unknown += line.ends_with("\t<unknown>");
      }
    }
    EXPECT_EQ(unknown > 0, !installation.noUnknown) << installation.name << ": " << unknown << " unknown lemmas";
    batch->Remove();
    EXPECT_FALSE(fs::exists(batch->Path()));
  }
}

}  // namespace
}  // namespace lexmora
