// Saves and outputs that replace a file: what they keep of the old one and what they
// clean up. POSIX only: Wine has no symbolic links, and root's files ignore their modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/error.h"
#include "platform/file_handle.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

TEST(WriteFileAtomically, KeepsModeAndLinkAndRemovesWhatDeadSavesLeft) {
  test::TempFolder folder;
  fs::create_directory(folder / "real");
  WriteBytes(folder / "real" / "profile.dat", "old");
  fs::permissions(folder / "real" / "profile.dat", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  fs::create_symlink("real/profile.dat", folder / "link.dat");
  // Left by a save that was killed two days ago (process 999999999 runs nowhere), one
  // of a live process (1, init), which may still be writing it, and one of a process
  // that may run on another machine sharing the folder, written a minute ago.
  const auto daysAgo = fs::file_time_type::clock::now() - std::chrono::hours(48);
  WriteBytes(folder / "real" / ".lexmora-999999999-0000abcd.tmp", "half");
  fs::last_write_time(folder / "real" / ".lexmora-999999999-0000abcd.tmp", daysAgo);
  WriteBytes(folder / "real" / ".lexmora-1-0000abcd.tmp", "busy");
  fs::last_write_time(folder / "real" / ".lexmora-1-0000abcd.tmp", daysAgo);
  WriteBytes(folder / "real" / ".lexmora-999999998-0000abcd.tmp", "elsewhere");

  WriteFileAtomically(folder / "link.dat", "new", LinkRule::kFollowedToARegularFile);

  EXPECT_TRUE(fs::is_symlink(folder / "link.dat"));
  EXPECT_EQ(ReadBytes(folder / "real" / "profile.dat"), "new");
  EXPECT_EQ(fs::status(folder / "real" / "profile.dat").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(fs::exists(folder / "real" / ".lexmora-999999999-0000abcd.tmp"));
  EXPECT_TRUE(fs::exists(folder / "real" / ".lexmora-1-0000abcd.tmp"));
  EXPECT_TRUE(fs::exists(folder / "real" / ".lexmora-999999998-0000abcd.tmp"));
}

// What a killed run left goes when the next starts: at once where it was of this
// machine, or where the folder is this machine's own; another machine's (or one of an
// older version, which named no machine) may still be writing into a shared folder.
TEST(RemoveTemporaryFilesOfEndedProcesses, RemovesWhatNoProcessCanStillWrite) {
  struct Case {
    LeftoverRule rule;
    bool thisMachinesGoes;
    bool othersGo;  // another machine's, and an older version's
  };
  const Case cases[] = {
      {LeftoverRule::kDayOld, false, false},
      {LeftoverRule::kAtOnceFromThisMachine, true, false},
      {LeftoverRule::kAtOnce, true, true},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    // A process of this machine killed while writing.
    const pid_t child = fork();
    if (child == 0) {
      FileReplacement half(folder / "list.txt");
      _exit(0);  // no destructor: as kill -9 leaves it
    }
    waitpid(child, nullptr, 0);
    const auto leftover = [&] {
      for (const auto& entry : fs::directory_iterator(folder.Path())) {
        if (entry.path().filename().string().starts_with(".lexmora-" + std::to_string(child) + "-")) return true;
      }
      return false;
    };
    ASSERT_TRUE(leftover());
    WriteBytes(folder / ".lexmora-999999998-0000abcd.tmp", "older version");
    WriteBytes(folder / ".lexmora-999999997-ffffffff-0000abcd.tmp", "another machine");
    WriteBytes(folder / ".lexmora-1-0000abcd.tmp", "a live process");

    RemoveTemporaryFilesOfEndedProcesses(folder.Path(), c.rule);

    const int rule = static_cast<int>(c.rule);
    EXPECT_EQ(leftover(), !c.thisMachinesGoes) << rule;
    EXPECT_EQ(fs::exists(folder / ".lexmora-999999998-0000abcd.tmp"), !c.othersGo) << rule;
    EXPECT_EQ(fs::exists(folder / ".lexmora-999999997-ffffffff-0000abcd.tmp"), !c.othersGo) << rule;
    EXPECT_TRUE(fs::exists(folder / ".lexmora-1-0000abcd.tmp")) << rule;
  }
}

TEST(FileReplacement, NeverWritesThroughWhatHasTheName) {
  test::TempFolder folder;
  WriteBytes(folder / "other", "keep");
  struct Case {
    const char* what;
    void (*make)(const fs::path& other, const fs::path& name);
  };
  const Case cases[] = {
      {"hard link", [](const fs::path& o, const fs::path& n) { fs::create_hard_link(o, n); }},
      {"symbolic link", [](const fs::path& o, const fs::path& n) { fs::create_symlink(o, n); }},
      {"dangling link", [](const fs::path&, const fs::path& n) { fs::create_symlink("nowhere", n); }},
  };
  for (const Case& c : cases) {
    fs::remove(folder / "out.txt");
    c.make(folder / "other", folder / "out.txt");
    FileReplacement out(folder / "out.txt");
    WriteAll(out.Stream(), "list", folder / "out.txt");
    out.Commit();
    EXPECT_EQ(ReadBytes(folder / "out.txt"), "list") << c.what;
    EXPECT_FALSE(fs::is_symlink(folder / "out.txt")) << c.what;
    EXPECT_EQ(ReadBytes(folder / "other"), "keep") << c.what;
    EXPECT_FALSE(fs::exists(folder / "nowhere")) << c.what;
  }
  // Not committed: the temporary file goes, the name keeps what it had.
  { FileReplacement abandoned(folder / "out.txt"); }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 2);
}

// What is no regular file, or a link to one, is refused and stays, whether the save
// replaces links or follows them (the settings' link is followed to a regular file only).
TEST(FileReplacement, RefusesWhatIsNoRegularFile) {
  test::TempFolder folder;
  const struct {
    const char* what;
    std::function<void(const fs::path& name)> make;
  } refused[] = {
      {"folder", [](const fs::path& n) { fs::create_directory(n); }},
      {"link to a folder", [&](const fs::path& n) { fs::create_symlink(folder.Path(), n); }},
      {"FIFO", [](const fs::path& n) { mkfifo(n.c_str(), 0600); }},
      {"link to a device", [](const fs::path& n) { fs::create_symlink("/dev/null", n); }},
      // As /dev/stdout is, whatever file the stream is at the moment.
      {"link to a stream", [](const fs::path& n) { fs::create_symlink("/proc/self/fd/0", n); }},
      {"link to such a link", [](const fs::path& n) { fs::create_symlink("/dev/stdin", n); }},
      // A device node of our own (root only; others get a second FIFO).
      {"device", [](const fs::path& n) { mknod(n.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 || mkfifo(n.c_str(), 0600); }},
  };
  for (const auto& c : refused) {
    fs::remove_all(folder / "out.txt");
    c.make(folder / "out.txt");
    const fs::file_type type = fs::symlink_status(folder / "out.txt").type();
    for (const LinkRule links : {LinkRule::kReplaced, LinkRule::kFollowedToARegularFile}) {
      try {
        WriteFileAtomically(folder / "out.txt", "list", links);
        ADD_FAILURE() << c.what << ": written";
      } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("out.txt\" kann nicht erstellt werden. It is "), std::string::npos)
            << c.what << ": " << error.what();
      }
      EXPECT_EQ(fs::symlink_status(folder / "out.txt").type(), type) << c.what;
    }
  }
}

}  // namespace
}  // namespace lexmora
