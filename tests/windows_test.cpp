// What only Windows shows: the CreateProcessW command line, short names, the real
// command interpreter running the batch (its exit status, error stream, time limit and
// leftovers), the shell's folder deletion, the ANSI batch, byte-range claims, exclusive
// creation and file identities.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/error.h"
#include "platform/file_claim.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/win32/command_line.h"
#include "tagging/installation_check.h"
#include "tagging/tagger_batch.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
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
  EXPECT_EQ(ReadBytes(batch->Path()), "@echo off\r\nset TAGDIR=" + ShortPathOf(root) +
                                          "\r\nrem Gr\xFC\xDF" "e\r\ncd > here.txt\r\ncopy %1 %2 > nul\r\n");

  const std::string input = Utf8Path(folder.Path()) + "\\Eingabe mit \xC3\xA4.txt";
  const std::string output = Utf8Path(folder.Path()) + "\\Ausgabe & Liste.txt";
  WriteBytes(PathFromUtf8(input), "Text\r\n");
  WriteBytes(PathFromUtf8(output), "");
  EXPECT_TRUE(
      RunAndWait(PathFromUtf8(ShortPathOf(Utf8Path(batch->Path()))), ShortPathOf(input), ShortPathOf(output)));
  EXPECT_TRUE(fs::exists(PathFromUtf8(root + "\\bin\\here.txt")));
  EXPECT_EQ(ReadBytes(PathFromUtf8(output)), "Text\r\n");
  EXPECT_FALSE(RunAndWait(folder / "missing.exe", "a", "b"));
}

// Paths from Qt's dialogs, and many typed by users, are written with "/".
TEST(TaggerPath, ForwardSlashesGiveTheSameFoldersAndBatch) {
  test::TempFolder folder;
  const std::string root = Utf8Path(folder.Path()) + "\\TT";
  fs::create_directories(PathFromUtf8(root + "\\bin"));
  std::string slashed = root + "/bin/tree-tagger.exe";
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  EXPECT_EQ(TaggerFolder(slashed), root + "\\bin");
  EXPECT_EQ(TaggerRoot(slashed), root);
  EXPECT_EQ(CheckRoot(slashed), root);
  WriteBytes(folder / "template.cfg", "x\n");
  const auto batch = WriteTaggerBatch(slashed, "German", folder / "template.cfg");
  ASSERT_TRUE(batch);
  EXPECT_EQ(Utf8Path(batch->Path()), root + "\\bin\\Pellwick.bat");
  EXPECT_EQ(ReadBytes(batch->Path()), "@echo off\r\nset TAGDIR=" + ShortPathOf(root) + "\r\nx\r\n");
}

TEST(DeleteFolderTree, RemovesReadOnlyFilesToo) {
  test::TempFolder folder;
  fs::create_directories(folder / "tree" / "sub");
  WriteBytes(folder / "tree" / "sub" / "locked.txt", "x");
  SetFileAttributesW((folder / "tree" / "sub" / "locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DeleteFolderTree(folder / "tree"));
  EXPECT_FALSE(fs::exists(folder / "tree"));
}

// Small batches in the real command interpreter: how each one ended, what it wrote to its
// error stream, and a batch that never ends.
TEST(RunAndWatch, TellsHowTheBatchEnded) {
  test::TempFolder folder;
  struct Case {
    const char* name;
    const char* batch;  // none: the program does not exist
    std::chrono::milliseconds limit;
    bool started, timedOut;
    std::optional<int> exitCode;
    const char* errorStart;  // what errorOutput starts with
    bool errorFull;          // errorOutput holds kErrorOutputLimit bytes
  };
  const Case cases[] = {
      {"exit.bat", "@echo off\r\nexit /b 3\r\n", 0ms, true, false, 3, "", false},
      {"stderr.bat", "@echo off\r\necho oops 1>&2\r\n", 0ms, true, false, 0, "oops", false},
      {"waits.bat", "@echo off\r\nping -n 30 127.0.0.1 > nul\r\n", 1s, true, true, std::nullopt, "", false},
      // More than the pipe holds: kept up to the limit, the rest drained.
      {"floods.bat",
       "@echo off\r\nfor /l %%i in (1,1,3000) do echo 0123456789012345678901234567890123456789 1>&2\r\n", 30s,
       true, false, 0, "0123456789", true},
      {"missing.exe", nullptr, 0ms, false, false, std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.batch != nullptr) WriteBytes(folder / c.name, c.batch);
    const ProgramOutcome outcome = RunAndWatch(folder / c.name, "", "", c.limit);
    EXPECT_EQ(outcome.started, c.started);
    EXPECT_EQ(outcome.timedOut, c.timedOut);
    if (c.exitCode) {
      EXPECT_EQ(outcome.exitCode, *c.exitCode);
    }
    EXPECT_EQ(outcome.errorOutput.rfind(c.errorStart, 0), 0u) << outcome.errorOutput;
    EXPECT_EQ(outcome.errorOutput.size() == kErrorOutputLimit, c.errorFull) << outcome.errorOutput.size();
    if (!c.started) {
      EXPECT_FALSE(outcome.errorOutput.empty());  // the system's reason
    }
  }
}

// A folder put in front of the batch's PATH is where the command interpreter looks for
// a program first (Perl at a usual place off the PATH); the rest of the PATH stays.
TEST(RunAndWatch, FolderBeforePathComesFirst) {
  test::TempFolder folder;
  fs::create_directories(folder / "usual");
  WriteBytes(folder / "usual" / "perl.bat", "@exit 7\r\n");
  WriteBytes(folder / "run.bat", "@echo off\r\ncmd /c exit 0\r\nif errorlevel 1 exit 5\r\nperl\r\n");
  EXPECT_EQ(RunAndWatch(folder / "run.bat", "", "", 30s, {}, folder / "usual").exitCode, 7);
  EXPECT_NE(RunAndWatch(folder / "run.bat", "", "", 30s).exitCode, 7);
}

// The PATH's folders as the command interpreter reads them: quoted entries (a ";" inside
// one too) without their quotes; empty and relative entries left out.
TEST(SearchPathFolders, QuotedEntriesWholeRelativeOnesLeftOut) {
  std::vector<wchar_t> saved(32768);
  const DWORD length = GetEnvironmentVariableW(L"PATH", saved.data(), static_cast<DWORD>(saved.size()));
  SetEnvironmentVariableW(L"PATH", L"C:\\eins;;\"C:\\Perl; 5\\bin\";.;bin;\"D:\\zwei\"");
  const std::vector<std::string> folders = SearchPathFolders();
  SetEnvironmentVariableW(L"PATH", length > 0 ? saved.data() : nullptr);
  EXPECT_EQ(folders, (std::vector<std::string>{"C:\\eins", "C:\\Perl; 5\\bin", "D:\\zwei"}));
}

// A process the batch left running (holding the error stream) is ended with it: the
// call returns, and the process never gets to its next step.
TEST(RunAndWatch, EndsWhatTheBatchLeftRunning) {
  test::TempFolder folder;
  WriteBytes(folder / "leaves.bat",
             "@echo off\r\n"
             "start \"\" /b cmd /c \"echo started> started.txt & ping -n 4 127.0.0.1 > nul & echo late> late.txt\"\r\n"
             ":wait\r\nif not exist started.txt goto wait\r\n");
  const ProgramOutcome outcome = RunAndWatch(folder / "leaves.bat", "", "", 60s);
  EXPECT_TRUE(outcome.started);
  EXPECT_FALSE(outcome.timedOut);
  ASSERT_TRUE(fs::exists(folder / "started.txt"));
  Sleep(6000);
  EXPECT_FALSE(fs::exists(folder / "late.txt"));
}

// A batch line names the tagger "bin/tree-tagger", as the template shipped for every
// system does; the command interpreter finds bin\tree-tagger.exe by PATHEXT.
TEST(CommandFileFor, FindsANameWithoutExtensionByPathext) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // in the folder; a name ending in "\\" is a folder
    const wchar_t* pathext;          // nullptr: not set
    std::string found;               // the name in the folder that is found
  };
  const Case cases[] = {
      {"the program by the default extensions", {"tree-tagger.exe"}, nullptr, "tree-tagger.EXE"},
      {"a batch by the default extensions", {"tree-tagger.cmd"}, nullptr, "tree-tagger.CMD"},
      {"the default's order", {"tree-tagger.bat", "tree-tagger.com"}, nullptr, "tree-tagger.COM"},
      {"the name as it stands first", {"tree-tagger", "tree-tagger.exe"}, nullptr, "tree-tagger"},
      {"a folder of the name is passed over", {"tree-tagger\\", "tree-tagger.exe"}, nullptr, "tree-tagger.EXE"},
      {"only PATHEXT's extensions", {"tree-tagger.cmd"}, L".EXE", "tree-tagger"},
      {"PATHEXT's empty entries skipped", {"tree-tagger.cmd"}, L";.EXE;;.CMD;", "tree-tagger.CMD"},
      {"nothing there: the name as it stands", {}, nullptr, "tree-tagger"},
  };
  std::vector<wchar_t> saved(32768);
  const DWORD length = GetEnvironmentVariableW(L"PATHEXT", saved.data(), static_cast<DWORD>(saved.size()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    for (const std::string& file : c.files) {
      if (file.ends_with('\\')) {
        fs::create_directory(folder / file.substr(0, file.size() - 1));
      } else {
        WriteBytes(folder / file, "");
      }
    }
    SetEnvironmentVariableW(L"PATHEXT", c.pathext);
    EXPECT_EQ(CommandFileFor(folder / "tree-tagger"), folder / c.found);
  }
  SetEnvironmentVariableW(L"PATHEXT", length > 0 ? saved.data() : nullptr);
}

// The template the packages ship, against an installation laid out as on Windows: the
// run's check finds its files, names one that is missing, and its batch tags a text
// (with the demo's stand-in for Perl, as there is none here).
TEST(ShippedTemplate, FindsAWindowsInstallationAndTagsWithIt) {
  const fs::path shipped = LEXMORA_SHIPPED_TEMPLATE;
  test::TempFolder folder;
  const std::string root = Utf8Path(folder.Path()) + "\\Tree Tagger";
  for (const char* sub : {"bin", "cmd", "lib"}) fs::create_directories(PathFromUtf8(root + "\\" + sub));
  for (const char* file : {"bin\\tree-tagger.exe", "cmd\\tokenize.pl", "lib\\german.par", "lib\\german-abbreviations"}) {
    WriteBytes(PathFromUtf8(root + "\\" + file), "");
  }
  const std::string tagger = root + "\\bin\\tree-tagger.exe";
  EXPECT_EQ(MissingInstallationFile(tagger, shipped), "");
  fs::remove(PathFromUtf8(tagger));
  EXPECT_NE(MissingInstallationFile(tagger, shipped).find("bin/tree-tagger is missing (the batch template"),
            std::string::npos)
      << MissingInstallationFile(tagger, shipped);

  const std::string demoTagger = std::string(LEXMORA_DEMO_ROOT) + "\\bin\\tree-tagger.exe";
  ASSERT_EQ(MissingInstallationFile(demoTagger, shipped), "");
  const auto batch = WriteTaggerBatch(demoTagger, "German", shipped);
  ASSERT_TRUE(batch);
  WriteBytes(folder / "text.txt", "Die Katze schl\xE4" "ft.\r\n");
  WriteBytes(folder / "list.txt", "");
  const ProgramOutcome outcome = RunAndWatch(batch->Path(), ShortPathOf(Utf8Path(folder / "text.txt")),
                                             ShortPathOf(Utf8Path(folder / "list.txt")), 60s, {},
                                             LEXMORA_DEMO_PERL_FOLDER);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.errorOutput;
  EXPECT_NE(ReadBytes(folder / "list.txt").find("Katze\tNN\tKatze"), std::string::npos) << ReadBytes(folder / "list.txt");
}

TEST(ClaimedFile, OneHolderAtATimeAndReadersAreNotHindered) {
  test::TempFolder folder;
  const fs::path path = folder / "run.bat";
  auto first = ClaimedFile::TryClaim(path);
  ASSERT_TRUE(first);
  EXPECT_FALSE(ClaimedFile::TryClaim(path));
  first->Write("echo eins\r\n");
  first->Write("echo zwei\r\n");
  EXPECT_EQ(ReadBytes(path), "echo zwei\r\n");  // as cmd.exe reads it while we hold it
  first.reset();
  auto second = ClaimedFile::TryClaim(path);
  ASSERT_TRUE(second);
  second->Remove();
  second.reset();
  EXPECT_FALSE(fs::exists(path));

  // A file with a second name: writing would change the other one too.
  WriteBytes(folder / "shared.bat", "x");
  fs::create_hard_link(folder / "shared.bat", folder / "other.bat");
  EXPECT_FALSE(ClaimedFile::TryClaim(folder / "shared.bat"));

  // A folder cannot be written: an error, not a claim held by another.
  fs::create_directory(folder / "sub");
  EXPECT_THROW(ClaimedFile::TryClaim(folder / "sub"), Error);
}

TEST(CreateNewFile, RefusesEveryTakenNameAndFileIdTellsFilesApart) {
  test::TempFolder folder;
  WriteBytes(folder / "a.txt", "a");
  fs::create_directory(folder / "sub");
  for (const char* taken : {"a.txt", "sub"}) {
    SCOPED_TRACE(taken);
    errno = 0;
    EXPECT_FALSE(CreateNewFile(folder / taken));
    EXPECT_EQ(errno, EEXIST);
  }
  EXPECT_EQ(ReadBytes(folder / "a.txt"), "a");
  FileHandle made = CreateNewFile(folder / "b.txt");
  ASSERT_TRUE(made);
  WriteAll(made.get(), "b", folder / "b.txt");
  made.reset();
  EXPECT_EQ(ReadBytes(folder / "b.txt"), "b");

  fs::create_hard_link(folder / "a.txt", folder / "a-link.txt");
  const auto a = FileIdOf(folder / "a.txt");
  ASSERT_TRUE(a);
  EXPECT_EQ(FileIdOf(folder / "a.txt"), a);
  EXPECT_EQ(FileIdOf(folder / "a-link.txt"), a);
  EXPECT_NE(FileIdOf(folder / "b.txt"), a);
  EXPECT_TRUE(FileIdOf(folder / "sub"));
  EXPECT_FALSE(FileIdOf(folder / "missing.txt"));
}

// Only a file on a disk is read as a file: a folder, the NUL device and a named pipe are
// refused at once by their kind, and a missing file as usual.
TEST(OpenRegularFile, ReadsFilesAndRefusesFoldersDevicesAndPipes) {
  test::TempFolder folder;
  WriteBytes(folder / "a.txt", "Text");
  const std::wstring pipeName = L"\\\\.\\pipe\\lexmora-test-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  struct Case {
    fs::path path;
    std::string reason;  // empty: read
  };
  const Case cases[] = {
      {folder / "a.txt", ""},
      {folder.Path(), "It is a folder, not a regular file"},
      {"NUL", "It is a device, not a regular file"},
      {fs::path(pipeName), "It is a pipe, not a regular file"},
      {folder / "missing.txt", "No such file or directory"},
  };
  for (const Case& c : cases) {
    try {
      const FileHandle file = OpenRegularFile(c.path);
      char bytes[8] = {};
      EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file.get()), 4u);
      EXPECT_EQ(c.reason, "") << Utf8Path(c.path) << ": read";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), "Datei " + Utf8Path(c.path) + " kann nicht geöffnet werden. " + c.reason);
    }
  }
  CloseHandle(pipe);
}

}  // namespace
}  // namespace lexmora
