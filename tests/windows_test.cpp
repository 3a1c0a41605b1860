// What only Windows shows: the CreateProcessW command line, short names, the real
// command interpreter running the batch, the shell's folder deletion, the ANSI batch.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/error.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/win32/command_line.h"
#include "tagging/tagger_batch.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

TEST(TaggerCommandLine, BothArgumentsQuotedOrNone) {
  struct Case {
    std::wstring first, second, line;
  };
  const Case cases[] = {
      {L"C:\\IN.TXT", L"C:\\OUT.TXT", L"C:\\TT\\bin\\Pellwick.bat \"C:\\IN.TXT\" \"C:\\OUT.TXT\""},
      {L"C:\\Mit Blank\\in.txt", L"C:\\a&b\\out.txt",
       L"C:\\TT\\bin\\Pellwick.bat \"C:\\Mit Blank\\in.txt\" \"C:\\a&b\\out.txt\""},
      {L"", L"C:\\OUT.TXT", L"C:\\TT\\bin\\Pellwick.bat"},
      {L"C:\\IN.TXT", L"", L"C:\\TT\\bin\\Pellwick.bat"},
  };
  for (const Case& c : cases) EXPECT_EQ(TaggerCommandLine(L"C:\\TT\\bin\\Pellwick.bat", c.first, c.second), c.line);
}

TEST(ShortPathOf, FolderWithBlanksHasAShortFormAndAMissingPathStaysAsItIs) {
  test::TempFolder folder;
  fs::create_directories(PathFromUtf8(Utf8Path(folder.Path()) + "\\Ordner mit Leerzeichen \xC3\xA4"));
  const std::string shortForm = ShortPathOf(Utf8Path(folder.Path()) + "\\Ordner mit Leerzeichen \xC3\xA4");
  EXPECT_EQ(shortForm.find(' '), std::string::npos) << shortForm;
  EXPECT_TRUE(fs::is_directory(PathFromUtf8(shortForm))) << shortForm;
  EXPECT_EQ(ShortPathOf("C:\\no\\such\\place"), "C:\\no\\such\\place");
}

// The batch written from a UTF-8 template runs in the command interpreter, in the
// tagger folder, with the two quoted short paths.
TEST(RunAndWait, BatchRunsInTheTaggerFolderWithQuotedShortPaths) {
  test::TempFolder folder;
  const std::string root = Utf8Path(folder.Path()) + "\\Tree Tagger \xC3\xA4";
  fs::create_directories(PathFromUtf8(root + "\\bin"));
  WriteBytes(PathFromUtf8(root + "\\bin\\tree-tagger.exe"), "");
  WriteBytes(folder / "template.cfg", "\xEF\xBB\xBFrem Gr\xC3\xBC\xC3\x9F" "e\ncd > here.txt\ncopy %1 %2 > nul\n");
  const auto batch = WriteTaggerBatch(root + "\\bin\\tree-tagger.exe", "German", folder / "template.cfg");
  ASSERT_TRUE(batch);
  EXPECT_EQ(ReadBytes(*batch), "@echo off\r\nset TAGDIR=" + ShortPathOf(root) +
                                   "\r\nrem Gr\xFC\xDF" "e\r\ncd > here.txt\r\ncopy %1 %2 > nul\r\n");

  const std::string input = Utf8Path(folder.Path()) + "\\Eingabe mit \xC3\xA4.txt";
  const std::string output = Utf8Path(folder.Path()) + "\\Ausgabe & Liste.txt";
  WriteBytes(PathFromUtf8(input), "Text\r\n");
  WriteBytes(PathFromUtf8(output), "");
  EXPECT_TRUE(RunAndWait(PathFromUtf8(ShortPathOf(Utf8Path(*batch))), ShortPathOf(input), ShortPathOf(output)));
  EXPECT_TRUE(fs::exists(PathFromUtf8(root + "\\bin\\here.txt")));
  EXPECT_EQ(ReadBytes(PathFromUtf8(output)), "Text\r\n");
  EXPECT_FALSE(RunAndWait(folder / "missing.exe", "a", "b"));
}

TEST(DeleteFolderTree, RemovesReadOnlyFilesToo) {
  test::TempFolder folder;
  fs::create_directories(folder / "tree" / "sub");
  WriteBytes(folder / "tree" / "sub" / "locked.txt", "x");
  SetFileAttributesW((folder / "tree" / "sub" / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFolderTree(folder / "tree"));
  EXPECT_FALSE(fs::exists(folder / "tree"));
}

}  // namespace
}  // namespace lexmora
