// lexmora-cli as scripts call it: exit codes, and nothing written when the words are off.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

int ExitCodeOf(const std::string& arguments) {
  const int status = std::system((std::string(LEXMORA_CLI) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WEXITSTATUS(status);
}

TEST(Cli, RecombineChecksEveryWordBeforeWritingAnything) {
  test::TempFolder folder;
  const std::string list = (folder / "l.txt").string();
  const std::string out = (folder / "out").string();
  test::WriteBytes(list, "Katzen\tNN\tKatze\r\nam\tAPPRART\tan\r\n");
  struct Case {
    std::string arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"recombine -o " + out + " " + list + " --set NOPE=token", 2},
      {"recombine -o " + out + " " + list + " --set NN=Token", 2},
      {"recombine -o " + out + " " + list + " --frobnicate", 2},
      {"recombine -o " + out + " " + list + " " + list + "-missing", 2},
      {"recombine " + list, 2},
      {"recombine -o " + out + " --profile " + list + "-missing " + list, 1},
      {"nonsense", 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExitCodeOf(c.arguments), c.exitCode) << c.arguments;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
  EXPECT_EQ(ExitCodeOf("recombine -o " + out + " --set NN=token_POS --uncheck APPRART " + list), 0);
  EXPECT_EQ(test::ReadBytes(folder / "out" / "tf_l.txt"), " Katzen_NN");
}

TEST(Cli, ProfileWrittenFromFlagsLoadsBack) {
  test::TempFolder folder;
  const std::string profile = (folder / "p.dat").string();
  ASSERT_EQ(ExitCodeOf("profile write " + profile + " --all-to POS --uncheck NN"), 0);
  const std::string shown = (folder / "shown.txt").string();
  std::system((std::string(LEXMORA_CLI) + " profile show " + profile + " > " + shown).c_str());
  const std::string text = test::ReadBytes(shown);
  EXPECT_NE(text.find("NE\tPOS\t1\nNN\tPOS\t0\nPAV\tPOS\t1\n"), std::string::npos) << text;
  EXPECT_EQ(ExitCodeOf("profile show " + profile + "-missing"), 1);
}

TEST(Cli, RunRefusesBadChecksWithCodeTwo) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "Text");
  const std::string src = (folder / "src").string();
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --tagger " + src + "/no-tagger"), 2);
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + "/missing --tagger " LEXMORA_DEMO_TAGGER), 2);
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --no-subdir --tagger " LEXMORA_DEMO_TAGGER), 2);
  EXPECT_EQ(test::ReadBytes(folder / "src" / "a.txt"), "Text");
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --jobs 0 --tagger " LEXMORA_DEMO_TAGGER), 2);
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --recombine --tagger " LEXMORA_DEMO_TAGGER), 0);
}

}  // namespace
}  // namespace lexmora
