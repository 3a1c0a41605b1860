// What lexmora-cli run records, and runs that go on where they stopped or are spread over
// machines: the manifest against the files it names, resume after kill -9 at several
// points, and shards into one TARGET, each giving byte for byte the files of one run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tagging/file_facts.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

int Cli(const std::string& arguments) {
  const int status = std::system((std::string(LEXMORA_CLI) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RunRecord : public testing::Test {
 protected:
  void SetUp() override {
    // A copy of the demo installation whose tagger notes each call (and the text it got)
    // and fails for a text that says "KAPUTT"; SLOW makes every call take a while.
    fs::copy(fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path(), folder_ / "TT", fs::copy_options::recursive);
    fs::remove(folder_ / "TT" / "bin" / "Pellwick.bat");
    fs::rename(folder_ / "TT" / "bin" / "tree-tagger", folder_ / "TT" / "bin" / "real-tagger");
    test::WriteBytes(folder_ / "TT" / "bin" / "tree-tagger",
                     "#!/bin/sh\n"
                     "here=\"$(dirname \"$0\")\"\n"
                     "input=\"$(cat)\"\n"
                     "echo call >> \"$here/calls\"\n"
                     "[ -f \"$here/SLOW\" ] && sleep 0.3\n"
                     "case \"$input\" in *KAPUTT*) echo 'Lexikon kaputt' >&2; exit 3;; esac\n"
                     "printf '%s\\n' \"$input\" | \"$here/real-tagger\" \"$@\"\n");
    fs::permissions(folder_ / "TT" / "bin" / "tree-tagger", fs::perms::owner_all);
    fs::create_directories(folder_ / "corpus");
    for (int i = 0; i < 6; ++i) {
      test::WriteBytes(folder_ / "corpus" / ("text" + std::to_string(i) + ".txt"),
                       std::string(static_cast<std::size_t>(100 * (i + 1)), 'x') + " Die Katzen schliefen. Der PROAV.\n");
    }
  }
  std::string Tagger() const { return (folder_ / "TT" / "bin" / "tree-tagger").string(); }
  std::string Run(const std::string& target, const std::string& more = "") const {
    return "run " + (folder_ / "corpus").string() + " " + (folder_ / target).string() + " --recombine --jobs 1 --tagger " +
           Tagger() + " " + more;
  }
  int Calls() const {
    const std::string calls = test::ReadBytes(folder_ / "TT" / "bin" / "calls");
    return static_cast<int>(std::count(calls.begin(), calls.end(), '\n'));
  }
  // Every list and text under a target, by its path below the target's dated folders.
  std::map<std::string, std::string> Outputs(const std::string& target) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / target)) {
      if (entry.path().extension() == ".txt") {
        files[entry.path().parent_path().filename().string() + "/" + entry.path().filename().string()] =
            test::ReadBytes(entry.path());
      }
    }
    return files;
  }

  test::TempFolder folder_;
};

TEST_F(RunRecord, ManifestTellsWhatTheRunDidWithEachFile) {
  test::WriteBytes(folder_ / "corpus" / "text9.txt", "Das ist KAPUTT.\n");
  ASSERT_EQ(Cli(Run("out", "--stamp S --report " + (folder_ / "report.json").string())), 1);
  const json manifest = json::parse(test::ReadBytes(folder_ / "out" / "tagged_cl_S" / "lexmora-run.json"));
  EXPECT_EQ(manifest, json::parse(test::ReadBytes(folder_ / "report.json")));
  EXPECT_EQ(manifest["end"], "done");
  EXPECT_EQ(manifest["template"]["hash"], FactsOf(LEXMORA_TEMPLATE).hash);
  EXPECT_EQ(manifest["table"].size(), 54u);
  ASSERT_EQ(manifest["files"].size(), 7u);
  for (const auto& [name, entry] : manifest["files"].items()) {
    const fs::path source = folder_ / "corpus" / name;
    EXPECT_EQ(entry["hash"], FactsOf(source).hash) << name;
    EXPECT_EQ(entry["size"], fs::file_size(source)) << name;
    EXPECT_EQ(entry["encoding"], "ANSI") << name;
    if (name == "text9.txt") {
      EXPECT_EQ(entry["status"], "failed");
      EXPECT_EQ(entry["reason"], "the tagger ended with exit code 3");
      EXPECT_EQ(entry["taggerWords"], "Lexikon kaputt");
      continue;
    }
    EXPECT_EQ(entry["status"], "tagged") << name;
    const std::string list = test::ReadBytes(entry["list"].get<std::string>());
    EXPECT_EQ(entry["listHash"], ContentHash(list)) << name;
    EXPECT_EQ(entry["tokens"], std::count(list.begin(), list.end(), '\n')) << name;
    EXPECT_TRUE(fs::exists(entry["text"].get<std::string>())) << name;
    EXPECT_EQ(entry["tagsNotInTable"], json::object()) << name;  // the demo writes PAV
  }
}

// kill -9 after some files, then --resume: the files tagged before are not tagged again,
// and the outputs are those of a run that was never stopped.
TEST_F(RunRecord, ResumeAfterKillGivesTheFilesOfOneRun) {
  ASSERT_EQ(Cli(Run("whole", "--stamp S")), 0);
  const auto whole = Outputs("whole");
  ASSERT_EQ(whole.size(), 12u);
  for (const int killAfter : {1, 3, 5}) {
    fs::remove_all(folder_ / "stopped");
    fs::remove(folder_ / "TT" / "bin" / "calls");
    test::WriteBytes(folder_ / "TT" / "bin" / "SLOW", "");
    const pid_t cli = fork();
    if (cli == 0) {
      const std::string command = std::string(LEXMORA_CLI) + " " + Run("stopped", "--stamp S -q");
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 1000 && Calls() < killAfter + 1; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(cli, SIGKILL);
    waitpid(cli, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the tagger the guard ends
    fs::remove(folder_ / "TT" / "bin" / "SLOW");
    const int before = Calls();
    ASSERT_EQ(Cli(Run("stopped", "--stamp S --resume")), 0) << killAfter;
    EXPECT_LE(Calls() - before, 6 - killAfter) << "files tagged again after kill at " << killAfter;
    EXPECT_EQ(Outputs("stopped"), whole) << killAfter;
  }
}

TEST_F(RunRecord, ShardsIntoOneTargetGiveTheFilesOfOneRun) {
  ASSERT_EQ(Cli(Run("whole", "--stamp S")), 0);
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    ASSERT_EQ(Cli(Run("shared", std::string("--stamp S --shard ") + shard)), 0) << shard;
  }
  EXPECT_EQ(Outputs("shared"), Outputs("whole"));
  const fs::path lists = folder_ / "shared" / "tagged_cl_S";
  ASSERT_EQ(Cli("merge-reports -o " + (folder_ / "merged.json").string() + " " + (lists / "lexmora-run.1-of-3.json").string() +
                " " + (lists / "lexmora-run.2-of-3.json").string() + " " + (lists / "lexmora-run.3-of-3.json").string()),
            0);
  const json merged = json::parse(test::ReadBytes(folder_ / "merged.json"));
  const json one = json::parse(test::ReadBytes(folder_ / "whole" / "tagged_cl_S" / "lexmora-run.json"));
  ASSERT_EQ(merged["files"].size(), one["files"].size());
  for (const auto& [name, entry] : one["files"].items()) {
    for (const char* key : {"status", "hash", "size", "listHash", "tokens", "unknownLemmas", "encoding"}) {
      EXPECT_EQ(merged["files"][name][key], entry[key]) << name << " " << key;
    }
  }
  EXPECT_EQ(merged["table"], one["table"]);
}

}  // namespace
}  // namespace lexmora
