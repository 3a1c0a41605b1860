#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "platform/error.h"
#include "tagging/tagger_batch.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

class TaggerBatchTest : public testing::Test {
 protected:
  // Writes the template and the batch for a tagger in <folder>/TT/bin; returns the batch.
  std::string BatchFor(std::string_view templateBytes) {
    WriteBytes(folder_ / "batchvorl_g.cfg", templateBytes);
    const auto batch = WriteTaggerBatch(taggerPath_, "German", folder_ / "batchvorl_g.cfg");
    EXPECT_TRUE(batch);
    return batch ? ReadBytes(batch->Path()) : "";
  }

  TempFolder folder_;
  std::string root_ = Utf8Path(folder_ / "TT");
  std::string taggerPath_ = root_ + "/bin/tree-tagger";

  void SetUp() override { std::filesystem::create_directories(folder_ / "TT" / "bin"); }
};

TEST_F(TaggerBatchTest, HeaderThenTemplateLinesWithCrLf) {
  const std::string header = "@echo off\r\nset TAGDIR=" + root_ + "\r\n";
  struct Case {
    const char* what;
    std::string_view templateBytes;
    std::string body;
  };
  const Case cases[] = {
      {"final break", "a %1\r\n\r\nb %2\r\n", "a %1\r\n\r\nb %2\r\n"},
      {"no final break", "a %1\r\n\r\nb %2", "a %1\r\n\r\nb %2\r\n"},
      {"empty", "", ""},
      {"CR only", "a\rb\r", "a\r\nb\r\n"},
      {"LF only", "a\nb", "a\r\nb\r\n"},
      {"UTF-8 with mark", "\xEF\xBB\xBFrem Gr\xC3\xBC\xC3\x9F" "e\n", "rem Gr\xFC\xDF" "e\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(BatchFor(c.templateBytes), header + c.body) << c.what;
  EXPECT_TRUE(std::filesystem::exists(folder_ / "TT" / "bin" / "Pellwick.bat"));
}

// Where templates are looked for: an installed program's user's own first, then the
// system's configuration file, then the ones that come with the program.
TEST(BatchTemplates, LookedForInTheUsersFolderTheSystemsAndBesideTheProgram) {
  TempFolder folder;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedXdg = xdg ? xdg : "";
  setenv("XDG_CONFIG_HOME", Utf8Path(folder / "config").c_str(), 1);
  const std::vector<std::filesystem::path> installed = TemplateFolders("/usr/lib/lexmora/bin");
  xdg ? setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(installed, (std::vector<std::filesystem::path>{folder / "config" / "lexmora", "/etc/lexmora",
                                                           "/usr/lib/lexmora/bin", "/usr/lib/lexmora/share/lexmora"}));

  // A portable copy keeps its settings beside itself: its folder, then ../share/lexmora.
  const std::filesystem::path program = folder / "portable" / "bin";
  const std::filesystem::path shared = folder / "portable" / "share" / "lexmora";
  std::filesystem::create_directories(program);
  std::filesystem::create_directories(shared);
  std::filesystem::create_directories(folder / "here");
  const std::filesystem::path savedFolder = std::filesystem::current_path();
  std::filesystem::current_path(folder / "here");
  struct Case {
    const char* what;
    std::vector<std::filesystem::path> files;  // made before
    std::string chosen;
    std::filesystem::path found;
  };
  const Case cases[] = {
      {"none anywhere: the default beside the program", {}, "", program / "batchvorl_g.cfg"},
      {"only the shared one", {shared / "batchvorl_g.cfg"}, "", shared / "batchvorl_g.cfg"},
      {"beside the program before the shared one", {shared / "batchvorl_g.cfg", program / "batchvorl_g.cfg"}, "",
       program / "batchvorl_g.cfg"},
      {"a chosen file, missing", {}, Utf8Path(folder / "x.cfg"), folder / "x.cfg"},
      {"a bare name found where the templates are", {shared / "batchvorl_g_utf8.cfg"}, "batchvorl_g_utf8.cfg",
       shared / "batchvorl_g_utf8.cfg"},
      {"a bare name in the current folder first",
       {shared / "batchvorl_g_utf8.cfg", folder / "here" / "batchvorl_g_utf8.cfg"}, "batchvorl_g_utf8.cfg",
       folder / "here" / "batchvorl_g_utf8.cfg"},
      {"a relative path is the current folder's", {shared / "sub" / "t.cfg"}, "sub/t.cfg", folder / "here" / "sub" / "t.cfg"},
  };
  for (const Case& c : cases) {
    for (const auto& file : {program / "batchvorl_g.cfg", shared / "batchvorl_g.cfg", shared / "batchvorl_g_utf8.cfg",
                             folder / "here" / "batchvorl_g_utf8.cfg"}) {
      std::filesystem::remove(file);
    }
    for (const auto& file : c.files) {
      std::filesystem::create_directories(file.parent_path());
      WriteBytes(file, "x\n");
    }
    EXPECT_EQ(BatchTemplateFile(program, c.chosen), c.found) << c.what;
  }
  std::filesystem::current_path(savedFolder);
}

TEST_F(TaggerBatchTest, OtherLanguageWritesNothing) {
  WriteBytes(folder_ / "batchvorl_g.cfg", "x\n");
  EXPECT_FALSE(WriteTaggerBatch(taggerPath_, "german", folder_ / "batchvorl_g.cfg"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "TT" / "bin" / "Pellwick.bat"));
}

TEST_F(TaggerBatchTest, MissingTemplateOrFolderIsAnError) {
  EXPECT_THROW(WriteTaggerBatch(taggerPath_, "German", folder_ / "none.cfg"), Error);
  WriteBytes(folder_ / "batchvorl_g.cfg", "x\n");
  EXPECT_THROW(WriteTaggerBatch(root_ + "/gone/tree-tagger", "German", folder_ / "batchvorl_g.cfg"),
               Error);
}

// Only a regular file of at most 1 MB is read as a template, and nothing past that:
// a device, a FIFO without a writer or a huge file would otherwise never end or fill
// the memory. Each is refused, naming the template, and no batch is written.
TEST_F(TaggerBatchTest, TemplatesThatAreNoSmallRegularFileAreRefused) {
  namespace fs = std::filesystem;
  const fs::path file = folder_ / "batchvorl_g.cfg";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;  // empty: read
  };
  const Case cases[] = {
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "It is a device, not a regular file"},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "It is a FIFO, not a regular file"},
      {"folder", [&] { fs::create_directory(file); }, "It is a folder, not a regular file"},
      {"one byte over 1 MB", [&] { WriteBytes(file, std::string(kMaxTemplateSize + 1, 'x')); },
       "It is larger than 1 MB, which no batch template is"},
      {"one line of exactly 1 MB", [&] { WriteBytes(file, std::string(kMaxTemplateSize, 'x')); }, ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(file);
    fs::remove(folder_ / "TT" / "bin" / "Pellwick.bat");
    c.make();
    if (c.reason.empty()) {
      EXPECT_EQ(ReadBatchTemplate(file).lines, std::vector<std::string>{std::string(kMaxTemplateSize, 'x')}) << c.what;
      continue;
    }
    try {
      WriteTaggerBatch(taggerPath_, "German", file);
      ADD_FAILURE() << c.what << ": read";
    } catch (const Error& error) {
      EXPECT_EQ(error.what(), "Datei " + Utf8Path(file) + " kann nicht geöffnet werden. " + c.reason) << c.what;
    }
    EXPECT_FALSE(fs::exists(folder_ / "TT" / "bin" / "Pellwick.bat")) << c.what;
  }
}

TEST_F(TaggerBatchTest, RunsAtOnceEachHoldABatchOfTheirOwn) {
  namespace fs = std::filesystem;
  const fs::path bin = folder_ / "TT" / "bin";
  WriteBytes(folder_ / "batchvorl_g.cfg", "x\n");
  auto write = [&] { return WriteTaggerBatch(taggerPath_, "German", folder_ / "batchvorl_g.cfg"); };
  auto first = write();
  auto second = write();
  EXPECT_EQ(first->Path(), bin / "Pellwick.bat");
  EXPECT_EQ(second->Path(), bin / "Pellwick_2.bat");
  first->Remove();  // a run that ends removes its batch while it still holds it
  EXPECT_TRUE(fs::exists(bin / "Pellwick_2.bat"));
  first.reset();
  second.reset();  // a run that crashed leaves its batch, free for the next run
  WriteBytes(bin / "Pellwick.bat", "left behind");
  EXPECT_EQ(write()->Path(), bin / "Pellwick.bat");
  EXPECT_NE(ReadBytes(bin / "Pellwick.bat"), "left behind");

  // A link planted under the batch's name is never written through; a folder in the
  // way is passed over too.
  fs::remove(bin / "Pellwick.bat");
  WriteBytes(folder_ / "victim", "keep");
  fs::create_symlink(folder_ / "victim", bin / "Pellwick.bat");
  fs::remove(bin / "Pellwick_2.bat");
  fs::create_directory(bin / "Pellwick_2.bat");
  EXPECT_EQ(write()->Path(), bin / "Pellwick_3.bat");
  EXPECT_EQ(ReadBytes(folder_ / "victim"), "keep");
}

TEST(TaggerRoot, LosesExactlyFourCharacters) {
  struct Case {
    std::string taggerPath, folder, root;
  };
  const Case cases[] = {
      {"/opt/TT/bin/tree-tagger", "/opt/TT/bin", "/opt/TT"},
      {"/opt/TT/binaries/tree-tagger", "/opt/TT/binaries", "/opt/TT/bina"},
      {"/opt/TT/Müßbin/tree-tagger", "/opt/TT/Müßbin", "/opt/TT/Mü"},
      {"/abc/tree-tagger", "/abc", ""},
      {"/ab/tree-tagger", "/ab", ""},
      {"tree-tagger", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TaggerFolder(c.taggerPath), c.folder) << c.taggerPath;
    EXPECT_EQ(TaggerRoot(c.taggerPath), c.root) << c.taggerPath;
  }
}

}  // namespace
}  // namespace lexmora
