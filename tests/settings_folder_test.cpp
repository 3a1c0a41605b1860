// Where settings.dat and the preview's files go (POSIX): never beside a program installed
// under /usr or /opt, whoever runs it; beside a copy elsewhere when its folder may be
// written; else in the user's own folder, which reading never creates.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/folders.h"
#include "profiles/settings_commands.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

TEST(InstalledProgramFolder, IsOneUnderUsrOrOpt) {
  const struct {
    const char* folder;
    bool installed;
  } cases[] = {
      {"/usr/bin", true},
      {"/usr/local/bin", true},
      {"/usr/lib/lexmora", true},
      {"/opt/lexmora/bin", true},
      {"/usr/../opt/lexmora", true},
      {"/usr/../home/ute/lexmora", false},  // judged by where it leads
      {"/usrx/bin", false},
      {"/optical", false},
      {"/home/ute/lexmora", false},
      {"/tmp/unpacked/usr/bin", false},  // a package unpacked somewhere is a copy
      {"usr/bin", false},
      {"/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsInstalledProgramFolder(c.folder), c.installed) << c.folder;
}

// Sets environment variables for one test and puts the old values back afterwards.
class Environment {
 public:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) Set(name, value);
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class SettingsFolderTest : public testing::Test {
 protected:
  test::TempFolder folder_;
  Environment environment_;
};

TEST_F(SettingsFolderTest, FollowsTheProgramFolder) {
  const fs::path config = folder_ / "config";
  environment_.Set("XDG_CONFIG_HOME", config.string());
  fs::create_directories(folder_ / "portable");
  const struct {
    fs::path program;
    fs::path workFolder;
    fs::path settingsRead;  // while the user has saved none
  } cases[] = {
      // Written by root too: the test runs as root on a build machine.
      {"/usr/bin", config / "lexmora", config / "lexmora"},
      {"/usr/local/bin", config / "lexmora", config / "lexmora"},
      {"/opt/lexmora/bin", config / "lexmora", config / "lexmora"},
      {folder_ / "portable", folder_ / "portable", folder_ / "portable"},
      // A copy in a folder the user may not write: the one beside it is read until the
      // user saves their own.
      {folder_ / "missing", config / "lexmora", folder_ / "missing"},
  };
  for (const auto& c : cases) {
    fs::remove_all(config);
    EXPECT_EQ(WorkFolderName(c.program), c.workFolder) << c.program;
    EXPECT_EQ(SettingsFileToRead(c.program), c.settingsRead / kSettingsFileName) << c.program;
    EXPECT_FALSE(fs::exists(config)) << "reading made " << config << " for " << c.program;
    EXPECT_EQ(WorkFolder(c.program), c.workFolder) << c.program;
    EXPECT_TRUE(fs::is_directory(c.workFolder)) << c.program;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "portable"), fs::directory_iterator()), 0)
      << "the probe of the portable folder stayed";
}

TEST_F(SettingsFolderTest, HomeFolderMissingOrUnset) {
  fs::create_directories(folder_ / "home");
  fs::create_directories(folder_ / "other-home");
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const std::optional<std::string> none;
  const struct {
    std::optional<std::string> config, home;
    fs::path expected;
    const char* error;  // in the message of a write, nullptr when it may write
  } cases[] = {
      {(folder_ / "xdg").string(), none, folder_ / "xdg" / "lexmora", nullptr},
      {none, (folder_ / "home").string(), folder_ / "home" / ".config" / "lexmora", nullptr},
      {"relative", (folder_ / "other-home").string(), folder_ / "other-home" / ".config" / "lexmora", nullptr},
      {none, (folder_ / "nonexistent").string(), folder_ / "nonexistent" / ".config" / "lexmora",
       "does not exist; set HOME or XDG_CONFIG_HOME"},
      {none, none, fs::path(account->pw_dir) / ".config" / "lexmora", nullptr},  // only named, not made
  };
  for (const auto& c : cases) {
    environment_.Set("XDG_CONFIG_HOME", c.config);
    environment_.Set("HOME", c.home);
    const std::string what = c.expected.string();
    EXPECT_EQ(UserConfigFolderName(), c.expected) << what;
    EXPECT_EQ(SettingsFileToRead("/usr/bin"), c.expected / kSettingsFileName) << what;
    if (!c.home && !c.config) continue;  // this account's real home is not ours to write
    EXPECT_FALSE(fs::exists(c.expected)) << what;
    if (c.error == nullptr) {
      EXPECT_EQ(UserConfigFolder(), c.expected) << what;
      EXPECT_TRUE(fs::is_directory(c.expected)) << what;
      continue;
    }
    try {
      UserConfigFolder();
      ADD_FAILURE() << what << " was made";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.English()).find(c.error), std::string::npos) << e.English();
    }
    EXPECT_FALSE(fs::exists(folder_ / "nonexistent")) << what;
  }
}

}  // namespace
}  // namespace lexmora
