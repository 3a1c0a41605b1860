#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/error.h"
#include "platform/posix/spawn.h"
#include "platform/process.h"
#include "platform/stop_requests.h"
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


TEST_F(RunAndWaitTest, WatchTellsHowTheBatchEnded) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    std::string_view lines;
    milliseconds limit;
    int exitCode;
    bool timedOut;
    std::string errorOutput;  // its start
  };
  const Case cases[] = {
      {"the last command's status", "exit 7\r\ntrue\r\nfalse\r\n", milliseconds(0), 1, false, ""},
      {"a failing line before a good one", "false\r\ntrue\r\n", milliseconds(0), 0, false, ""},
      {"a program that cannot start", "true\r\nno-such-program\r\n", milliseconds(0), 127, false, "sh: 1: no-such-program: not found"},
      {"progress on the error stream", "echo reading parameters ... >&2\r\n", milliseconds(0), 0, false,
       "reading parameters ...\n"},
      {"an endless error stream is cut, never blocks", "head -c 1000000 /dev/zero | tr '\\0' x >&2\r\n",
       milliseconds(0), 0, false, std::string(kErrorOutputLimit, 'x')},
      {"past the time limit", "sleep 30\r\necho not reached >&2\r\n", milliseconds(300), 137, true, ""},
  };
  for (const Case& c : cases) {
    const ProgramOutcome outcome = RunAndWatch(Batch("@echo off\r\n" + std::string(c.lines)), "a", "b", c.limit);
    EXPECT_TRUE(outcome.started) << c.what;
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(outcome.timedOut, c.timedOut) << c.what;
    EXPECT_TRUE(outcome.errorOutput.starts_with(c.errorOutput)) << c.what << ": " << outcome.errorOutput;
    EXPECT_LE(outcome.errorOutput.size(), kErrorOutputLimit) << c.what;
  }
  const ProgramOutcome missing = RunAndWatch(folder_ / "missing.bat", "a", "b");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.errorOutput.find("missing.bat"), std::string::npos);
}

TEST_F(RunAndWaitTest, NothingTheBatchStartedOutlivesIt) {
  // Processes left in the background, and one still running at the time limit, by lines
  // the shell runs and by a line the batch layer starts itself.
  WriteBytes(folder_ / "leave-behind",
             "#!/bin/sh\nsleep 60 & echo $! > pids.txt\nsleep 61 & echo $! >> pids.txt\n[ \"$1\" = wait ] && sleep 63\nexit 0\n");
  fs::permissions(folder_ / "leave-behind", fs::perms::owner_all);
  const std::string shellLines =
      "sleep 60 | sleep 61 & echo $! > pids.txt\r\n"
      "sleep 62 & echo $! >> pids.txt; [ %~1 = wait ] && sleep 63\r\n";
  const struct {
    const char* what;
    std::string lines;
    std::chrono::milliseconds limit;
  } cases[] = {
      {"shell lines ended by themselves", shellLines, std::chrono::milliseconds(0)},
      {"shell lines ended at the limit", shellLines, std::chrono::milliseconds(300)},
      {"a plain line ended by itself", "./leave-behind %~1\r\n", std::chrono::milliseconds(0)},
      {"a plain line ended at the limit", "./leave-behind %~1\r\n", std::chrono::milliseconds(300)},
  };
  for (const auto& c : cases) {
    fs::remove(folder_ / "pids.txt");
    RunAndWatch(Batch("@echo off\r\n" + c.lines), c.limit.count() > 0 ? "wait" : "go", "b", c.limit);
    std::istringstream pids(ReadBytes(folder_ / "pids.txt"));
    int seen = 0;
    for (std::string pid; pids >> pid; ++seen) {
      for (int tries = 0; tries < 100 && !test::ProcessEnded(pid); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(test::ProcessEnded(pid)) << c.what << ": " << pid;
    }
    EXPECT_EQ(seen, 2) << c.what;
  }
}

TEST_F(RunAndWaitTest, NothingRunsWithoutAGuard) {
  // A killed guard is replaced; where no new one can be started (its shell missing here)
  // no program starts, and one that runs is ended rather than left unguarded.
  const fs::path recorder = Recorder();
  ASSERT_TRUE(RunAndWait(recorder, "a", "b"));
  const int first = GuardProcessId();
  ASSERT_NE(first, 0);
  const auto killGuard = [](int guard) {
    kill(guard, SIGKILL);
    for (int tries = 0; tries < 200 && !test::ProcessEnded(std::to_string(guard)); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  SetGuardShell(Utf8Path(folder_ / "no-shell"));
  killGuard(first);
  fs::remove(folder_ / "record.txt");
  const ProgramOutcome refused = RunAndWatch(recorder, "a", "b");
  EXPECT_FALSE(refused.started);
  EXPECT_NE(refused.errorOutput.find("guard"), std::string::npos) << refused.errorOutput;
  EXPECT_FALSE(fs::exists(folder_ / "record.txt"));

  SetGuardShell("/bin/sh");
  EXPECT_TRUE(RunAndWait(recorder, "a", "b"));
  EXPECT_EQ(Record(), folder_.Path().string() + "\na\nb\n");
  const int second = GuardProcessId();
  EXPECT_NE(second, 0);

  WriteBytes(folder_ / "slow", "#!/bin/sh\necho $$ > pids.txt\nexec sleep 60\n");
  fs::permissions(folder_ / "slow", fs::perms::owner_all);
  ProgramOutcome ended;
  std::thread run([&] { ended = RunAndWatch(Batch("@echo off\r\n./slow\r\n"), "a", "b", std::chrono::seconds(20)); });
  for (int tries = 0; tries < 500 && ReadBytes(folder_ / "pids.txt").empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  SetGuardShell(Utf8Path(folder_ / "no-shell"));
  killGuard(second);
  run.join();
  SetGuardShell("/bin/sh");
  EXPECT_FALSE(ended.timedOut);
  EXPECT_EQ(ended.exitCode, 128 + SIGKILL);
  EXPECT_NE(ended.errorOutput.find("guard"), std::string::npos) << ended.errorOutput;
  const std::string slow = ReadBytes(folder_ / "pids.txt");
  EXPECT_TRUE(test::ProcessEnded(slow.substr(0, slow.find('\n')))) << slow;
}

// A run told to end now: the program running ends at once, the batch starts none of its
// further lines, and nothing starts until programs are allowed again.
TEST_F(RunAndWaitTest, EndAllProgramsEndsThemAndStartsNoMore) {
  WriteBytes(folder_ / "slow", "#!/bin/sh\necho started > started.txt\nexec sleep 60\n");
  fs::permissions(folder_ / "slow", fs::perms::owner_all);
  ProgramOutcome ended;
  std::thread run([&] { ended = RunAndWatch(Batch("@echo off\r\n./slow\r\necho next > next.txt\r\n"), "a", "b"); });
  for (int tries = 0; tries < 500 && ReadBytes(folder_ / "started.txt").empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EndAllPrograms();
  run.join();
  EXPECT_TRUE(AllProgramsEnded());
  EXPECT_FALSE(fs::exists(folder_ / "next.txt"));
  EXPECT_NE(RunAndWatch(Batch("@echo off\r\necho late > late.txt\r\n"), "a", "b").exitCode, 0);
  EXPECT_FALSE(fs::exists(folder_ / "late.txt"));
  StartProgramsAgain();
  EXPECT_EQ(RunAndWatch(Batch("@echo off\r\necho again > again.txt\r\n"), "a", "b").exitCode, 0);
  EXPECT_TRUE(fs::exists(folder_ / "again.txt"));
}

TEST_F(RunAndWaitTest, ErrorOutputIsKeptWhenOurOwnStreamsAreClosed) {
  // Started with standard input and output closed, the program's pipes take those
  // numbers: a line run directly and one run by the shell must still be heard.
  WriteBytes(folder_ / "tool", "#!/bin/sh\necho done >&2\n");
  fs::permissions(folder_ / "tool", fs::perms::owner_all);
  for (const char* line : {"./tool %1", "./tool %1 #"}) {
    const fs::path batch = Batch(std::string("@echo off\r\n") + line + "\r\n");
    const pid_t child = fork();
    if (child == 0) {
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
      _exit(RunAndWatch(batch, "a", "b").errorOutput == "done\n" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line;
  }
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
