#include <gtest/gtest.h>

#include "profiles/run_choices.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

// What is written is read back whole; a file that is missing, damaged or holds a choice
// of the wrong kind costs no more than that choice's default.
TEST(RunChoices, ReadBackOrDefaults) {
  test::TempFolder folder;
  const auto file = folder / "run-options.json";
  RunChoices chosen;
  chosen.verticalText = chosen.lemmaSets = chosen.keepMarkup = chosen.tagSmallTextsTogether = true;
  chosen.metadataTable = "/daten/m\xC3\xA4rz.csv";
  chosen.jobs = 3;
  chosen.batchTemplate = "/etc/lexmora/batchvorl_g_utf8.cfg";
  WriteRunChoices(file, chosen);
  EXPECT_EQ(ReadRunChoices(file), chosen);

  RunChoices onlyConllu;
  onlyConllu.conllu = true;
  const struct {
    const char* what;
    const char* bytes;  // nullptr: no file
    RunChoices expected;
  } cases[] = {
      {"no file", nullptr, {}},
      {"not JSON", "{\"conllu\": tru", {}},
      {"not an object", "[true]", {}},
      {"wrong kinds and a number out of range",
       "{\"conllu\": true, \"verticalText\": \"yes\", \"jobs\": 100000, \"metadataTable\": 5}", onlyConllu},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(file);
    if (c.bytes != nullptr) test::WriteBytes(file, c.bytes);
    EXPECT_EQ(ReadRunChoices(file), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace lexmora
