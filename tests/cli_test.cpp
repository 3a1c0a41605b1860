// lexmora-cli as scripts call it: exit codes, and nothing written when the words are off.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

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

// A copy of the sample corpus, each text seven times under other names.
void MakeCorpus(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& text : fs::directory_iterator(LEXMORA_DEMO_CORPUS)) {
    for (int copy = 0; copy < 7; ++copy) {
      fs::copy_file(text.path(), folder / (std::to_string(copy) + text.path().filename().string()));
    }
  }
}

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = test::ReadBytes(entry.path());
  }
  return files;
}

TEST(Cli, RunsAtOnceOnOneInstallationGiveTheListsOfSingleRuns) {
  test::TempFolder folder;
  for (const char* name : {"single", "first", "second"}) MakeCorpus(folder / name);
  auto run = [&](const char* name) {
    const std::string source = (folder / name).string();
    return "run " + source + " " + source + " --jobs 2 --tagger " LEXMORA_DEMO_TAGGER;
  };
  ASSERT_EQ(ExitCodeOf(run("single")), 0);
  const std::string cli = std::string(LEXMORA_CLI) + " ";
  const int both = std::system(("(" + cli + run("first") + " >/dev/null 2>&1; echo $? > " + (folder / "first.rc").string() +
                                ") & " + cli + run("second") + " >/dev/null 2>&1; echo $? > " +
                                (folder / "second.rc").string() + "; wait")
                                   .c_str());
  ASSERT_EQ(WEXITSTATUS(both), 0);
  auto listFolder = [&](const char* name) {
    for (const auto& entry : fs::directory_iterator(folder / name)) {
      if (entry.path().filename().string().starts_with("tagged_cl_")) return entry.path();
    }
    return fs::path();
  };
  const auto expected = FilesIn(listFolder("single"));
  EXPECT_EQ(expected.size(), 21u);
  for (const char* name : {"first", "second"}) {
    EXPECT_EQ(test::ReadBytes(folder / (std::string(name) + ".rc")), "0\n") << name;
    EXPECT_EQ(FilesIn(listFolder(name)), expected) << name;
  }
  EXPECT_FALSE(fs::exists(fs::path(LEXMORA_DEMO_TAGGER).parent_path() / "Pellwick.bat"));
}

// Whether a process has ended (gone, or a zombie that init has yet to reap).
bool Ended(const std::string& pid) {
  const std::string stat = test::ReadBytes("/proc/" + pid + "/stat");
  const std::size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
}

// A tagger installation whose tagger never ends by itself and notes its process number.
fs::path HangingTagger(const fs::path& root) {
  fs::create_directories(root / "bin");
  fs::copy(fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path() / "lib", root / "lib");
  fs::copy(fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path() / "cmd", root / "cmd");
  test::WriteBytes(root / "bin" / "tree-tagger", "#!/bin/sh\necho $$ >> \"$(dirname \"$0\")/pids\"\nexec sleep 300\n");
  fs::permissions(root / "bin" / "tree-tagger", fs::perms::owner_all);
  return root / "bin" / "tree-tagger";
}

TEST(Cli, NoTaggerOutlivesTheProgram) {
  struct Case {
    const char* what;
    std::vector<int> signals;  // sent once both taggers run
    std::string timeout;       // or a time limit that ends them
    int exitCode;              // of lexmora-cli; 128 + N for a signal
  };
  const Case cases[] = {
      {"a second Ctrl-C", {SIGINT, SIGINT}, "", 128 + SIGINT},
      {"kill -9", {SIGKILL}, "", 128 + SIGKILL},
      {"the time limit", {}, "1", 1},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const fs::path tagger = HangingTagger(folder / "TT");
    fs::create_directories(folder / "src");
    test::WriteBytes(folder / "src" / "a.txt", "Ein Text.");
    test::WriteBytes(folder / "src" / "b.txt", "Noch einer.");
    std::vector<std::string> words = {LEXMORA_CLI, "run", (folder / "src").string(), (folder / "src").string(),
                                      "--jobs", "2", "--tagger", tagger.string()};
    if (!c.timeout.empty()) words.insert(words.end(), {"--timeout", c.timeout});
    const pid_t cli = fork();
    if (cli == 0) {
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const fs::path pids = folder / "TT" / "bin" / "pids";
    for (int tries = 0; tries < 500 && std::ranges::count(test::ReadBytes(pids), '\n') < 2; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (const int signal : c.signals) {
      kill(cli, signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int status = 0;
    waitpid(cli, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.exitCode) << c.what;
    std::istringstream started(test::ReadBytes(pids));
    int seen = 0;
    for (std::string pid; started >> pid; ++seen) {
      for (int tries = 0; tries < 200 && !Ended(pid); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(Ended(pid)) << c.what << ": tagger " << pid << " still runs";
    }
    EXPECT_EQ(seen, 2) << c.what;
  }
}

}  // namespace
}  // namespace lexmora
