// A normal user of a shared installation: the programs, the template and the tagger lie
// in folders the user may not write (under /opt or /usr). Run, preview and saved settings
// must work all the same. Root ignores permission bits, so as root the commands run as
// the user "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

class ReadOnlyInstallation : public testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(folder_.Path(), fs::perms::all, fs::perm_options::replace);  // /tmp-like
    fs::create_directories(folder_ / "opt" / "lexmora");
    for (const char* file : {"lexmora-cli", "batchvorl_g.cfg"}) {
      fs::copy_file(fs::path(LEXMORA_CLI).parent_path() / file, folder_ / "opt" / "lexmora" / file);
    }
    fs::copy(fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path(), folder_ / "opt" / "treetagger",
             fs::copy_options::recursive);
    fs::remove(folder_ / "opt" / "treetagger" / "bin" / "Pellwick.bat");  // left by a cancelled run
    fs::copy(LEXMORA_DEMO_CORPUS, folder_ / "corpus");
    fs::create_directories(folder_ / "home");
    // What the user may write: the corpus and the home folder; nothing of the installation.
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "opt")) {
      fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    }
    fs::permissions(folder_ / "opt", fs::perms::owner_write, fs::perm_options::remove);
    for (const char* writable : {"corpus", "home"}) {
      fs::permissions(folder_ / writable, fs::perms::all, fs::perm_options::replace);
      for (const auto& entry : fs::recursive_directory_iterator(folder_ / writable)) {
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
      }
    }
  }
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "opt")) {
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    fs::permissions(folder_ / "opt", fs::perms::owner_write, fs::perm_options::add);
  }

  // Runs lexmora-cli of the installation as the user; returns its exit code.
  int AsUser(const std::string& arguments) {
    const std::string home = (folder_ / "home").string();
    const std::string environment = "env HOME=" + home + " XDG_CONFIG_HOME= TMPDIR=" + home;
    const std::string user = geteuid() == 0 ? "runuser -u nobody -- " : "";
    const std::string command = user + environment + " " + (folder_ / "opt" / "lexmora" / "lexmora-cli").string() +
                                " " + arguments + " > " + home + "/out.txt 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test::TempFolder folder_;
};

TEST_F(ReadOnlyInstallation, RunPreviewAndSettingsWork) {
  const std::string tagger = (folder_ / "opt" / "treetagger" / "bin" / "tree-tagger").string();
  const std::string corpus = (folder_ / "corpus").string();
  ASSERT_EQ(AsUser("settings set-tagger " + tagger), 0) << test::ReadBytes(folder_ / "home" / "out.txt");
  EXPECT_TRUE(fs::exists(folder_ / "home" / ".config" / "lexmora" / "settings.dat"));
  ASSERT_EQ(AsUser("run " + corpus + " " + corpus + " --recombine"), 0) << test::ReadBytes(folder_ / "home" / "out.txt");
  bool texts = false;
  for (const auto& entry : fs::directory_iterator(folder_ / "corpus")) {
    texts = texts || (entry.path().filename().string().starts_with("tagged_plaintext_") &&
                      fs::file_size(entry.path() / "tf_garten.txt") > 100);
  }
  EXPECT_TRUE(texts);
  EXPECT_EQ(AsUser("preview " + corpus + " --recombine"), 0) << test::ReadBytes(folder_ / "home" / "out.txt");
  EXPECT_NE(test::ReadBytes(folder_ / "home" / "out.txt").find(" die Katze schlafen"), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_ / "home" / ".config" / "lexmora" / "preview2.dat"));
  EXPECT_FALSE(fs::exists(folder_ / "opt" / "treetagger" / "bin" / "Pellwick.bat"));
}

}  // namespace
}  // namespace lexmora
