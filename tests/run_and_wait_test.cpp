#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/process.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

class RunAndWaitTest : public testing::Test {
 protected:
  // A copy of the helper that records its folder and arguments into record.txt.
  fs::path Recorder() {
    const fs::path copy = folder_ / "record_args";
    fs::copy_file(LEXMORA_RECORD_ARGS, copy);
    return copy;
  }
  fs::path Batch(std::string_view text) {
    WriteBytes(folder_ / "Pellwick.bat", text);
    return folder_ / "Pellwick.bat";
  }
  std::string Record() { return ReadBytes(folder_ / "record.txt"); }

  TempFolder folder_;
};

TEST_F(RunAndWaitTest, ProgramGetsBothArgumentsOrNone) {
  const fs::path recorder = Recorder();
  const std::string here = folder_.Path().string() + "\n";
  EXPECT_TRUE(RunAndWait(recorder, "a b", "c"));
  EXPECT_EQ(Record(), here + "a b\nc\n");
  EXPECT_TRUE(RunAndWait(recorder, "", "c"));
  EXPECT_EQ(Record(), here);
  EXPECT_TRUE(RunAndWait(recorder, "a", ""));
  EXPECT_EQ(Record(), here);
}

TEST_F(RunAndWaitTest, FalseOnlyWhenNothingCouldStart) {
  EXPECT_FALSE(RunAndWait(folder_ / "missing", "a", "b"));
  EXPECT_FALSE(RunAndWait(folder_ / "missing.bat", "a", "b"));
  WriteBytes(folder_ / "not-executable", "x");
  EXPECT_FALSE(RunAndWait(folder_ / "not-executable", "a", "b"));
  EXPECT_TRUE(RunAndWait(Batch("@echo off\r\nexit 7\r\n"), "a", "b"));
}

TEST_F(RunAndWaitTest, BatchRunsInItsFolderAndGoesOnAfterAFailingLine) {
  fs::create_directories(folder_ / "elsewhere");
  const fs::path batch = Batch(
      "@echo off\r\n"
      "rem a comment > nowhere\r\n"
      ":: another\r\n"
      "no-such-command-here\r\n"
      "set GREETING=Gr\xFC\xDF" "e aus\r\n"
      "set greeting=%GREETING% %%TAGDIR%%\r\n"
      "pwd > here.txt\r\n"
      "echo %GREETING% %~1 \"%~2\"> %2\r\n");
  EXPECT_TRUE(RunAndWait(batch, "eins", Utf8Path(folder_ / "elsewhere" / "out.txt")));
  EXPECT_EQ(ReadBytes(folder_ / "here.txt"), folder_.Path().string() + "\n");
  EXPECT_EQ(ReadBytes(folder_ / "elsewhere" / "out.txt"),
            "Grüße aus %TAGDIR% eins " + Utf8Path(folder_ / "elsewhere" / "out.txt") + "\n");
}

TEST_F(RunAndWaitTest, FileNamesNeverBecomeCommands) {
  // Copies %1 to %2 in three ways; every name must arrive as the one file it names.
  const fs::path batch = Batch(
      "@echo off\r\n"
      "set IN=%1\r\n"
      "set WORDS=a  b\r\n"
      "cat %IN% > %2\r\n"
      "cat \"%~1\" >> %2\r\n"
      "for w in %WORDS%; do echo \"[$w]\"; done >> %2\r\n"
      "echo %1 >> %2\r\n");
  const std::string names[] = {"with blank",   "double\"quote", "single'quote", "dollar$HOME",
                               "back`id`tick", "semi;touch pwned", "amp&touch pwned",
                               "pipe|touch pwned", "new\nline", "%1%TAGDIR%"};
  for (const std::string& name : names) {
    const fs::path in = folder_ / ("in " + name), out = folder_ / ("out " + name);
    WriteBytes(in, "text\n");
    EXPECT_TRUE(RunAndWait(batch, Utf8Path(in), Utf8Path(out)));
    EXPECT_EQ(ReadBytes(out), "text\ntext\n[a]\n[b]\n" + Utf8Path(in) + "\n") << name;
    EXPECT_FALSE(fs::exists(folder_ / "pwned")) << name;
    EXPECT_FALSE(fs::exists(folder_ / "id")) << name;
  }
}

}  // namespace
}  // namespace lexmora
