// What lexmora-cli run records, and runs that go on where they stopped or are spread over
// machines: the manifest against the files it names, resume after kill -9 at several
// points, and shards into one TARGET, each giving byte for byte the files of one run;
// and what none of that may do: replace a source or a special file, lose finished
// lists, or fail on odd names and damaged manifests.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <thread>

#include "command_output.h"
#include "platform/code_page.h"
#include "tagging/file_facts.h"
#include "platform/code_page.h"
#include "temp_folder.h"
#include "utf8_cases.h"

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
                     // FILL names a file that takes all the room left on its disk.
                     "[ -f \"$here/FILL\" ] && cat /dev/zero > \"$(cat \"$here/FILL\")\" 2>/dev/null\n"
                     "case \"$input\" in *KAPUTT*) echo 'Lexikon kaputt' >&2; exit 3;; esac\n"
                     // DROP: the list of a text about the sun ends after its first sentence;
                     // MIDDLE: it lacks the sentence that begins "Dann".
                     "case \"$(cat \"$here/DROP\" 2>/dev/null)$input\" in DROP*Sonne*)\n"
                     "  printf '%s\\n' \"$input\" | \"$here/real-tagger\" \"$@\" | sed '/\\t\\$\\.\\t/q'; exit;;\n"
                     "MIDDLE*Sonne*)\n"
                     "  printf '%s\\n' \"$input\" | \"$here/real-tagger\" \"$@\" | sed '/^Dann\\t/,/\\t\\$\\.\\t/d'; exit;; esac\n"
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
  // The command started in the background, returned once the tagger was called that
  // many times.
  pid_t Start(const std::string& arguments, int calls = 1, const std::string& errors = "/dev/null") const {
    const pid_t cli = fork();
    if (cli == 0) {
      const std::string command = std::string(LEXMORA_CLI) + " " + arguments + " >/dev/null 2>" + errors;
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int tries = 0; tries < 1000 && Calls() < calls; ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return cli;
  }
  static int ExitCodeOf(pid_t cli) {
    int status = 0;
    waitpid(cli, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::map<std::string, std::string> Sources() const { return Outputs("corpus"); }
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
    // What the manifest held at the kill is not tagged again (how many files it holds
    // depends on how often the run could afford to write it).
    int recorded = 0;
    const json stopped = json::parse(test::ReadBytes(folder_ / "stopped" / "tagged_cl_S" / "lexmora-run.json"));
    for (const auto& [name, entry] : stopped["files"].items()) recorded += entry["status"] == "tagged";
    const int before = Calls();
    ASSERT_EQ(Cli(Run("stopped", "--stamp S --resume")), 0) << killAfter;
    EXPECT_EQ(Calls() - before, 6 - recorded) << "files tagged again after kill at " << killAfter;
    EXPECT_EQ(Outputs("stopped"), whole) << killAfter;
  }
}

TEST_F(RunRecord, ShardsIntoOneTargetGiveTheFilesOfOneRun) {
  ASSERT_EQ(Cli(Run("whole", "--stamp S")), 0);
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    ASSERT_EQ(Cli(Run("shared", std::string("--stamp S --shard ") + shard)), 0) << shard;
  }
  // A shard resumed: its files were tagged by its earlier part, and the joined run tagged them.
  ASSERT_EQ(Cli(Run("shared", "--stamp S --shard 1/3 --resume")), 0);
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

// Every file a run, merge-reports and profile write make, aimed at what it must not
// replace: refused, or the name's entry replaced; the source and the special file stay.
TEST_F(RunRecord, RecordsNeverReplaceASourceOrASpecialFile) {
  const fs::path source = folder_ / "corpus" / "text0.txt";
  ASSERT_EQ(Cli(Run("first", "--stamp S -q")), 0);
  const std::string manifest = (folder_ / "first" / "tagged_cl_S" / "lexmora-run.json").string();
  struct Writer {
    const char* what;
    std::string destination;  // relative to the test's folder
    std::string command;      // DEST stands for the destination
  };
  const Writer writers[] = {
      {"the manifest", "out/lexmora-run.json", Run("out", "--no-subdir -q")},
      {"a stamped manifest", "out/tagged_cl_S/lexmora-run.json", Run("out", "--stamp S -q")},
      {"--report", "dest", Run("out", "--stamp S -q --report DEST")},
      {"merge-reports", "dest", "merge-reports -o DEST " + manifest},
      {"profile write", "dest", "profile write DEST --all-to POS"},
  };
  struct Destination {
    const char* what;
    void (*make)(const fs::path& source, const fs::path& destination);
    bool writtenBeside;  // else refused; a run refuses a source under any name
  };
  const Destination destinations[] = {
      {"link to a source", [](const fs::path& s, const fs::path& d) { fs::create_symlink(s, d); }, true},
      {"hard link of a source", [](const fs::path& s, const fs::path& d) { fs::create_hard_link(s, d); }, true},
      {"link to a folder", [](const fs::path& s, const fs::path& d) { fs::create_symlink(s.parent_path(), d); }, false},
      {"folder", [](const fs::path&, const fs::path& d) { fs::create_directory(d); }, false},
      {"FIFO", [](const fs::path&, const fs::path& d) { mkfifo(d.c_str(), 0600); }, false},
      {"link to a device", [](const fs::path&, const fs::path& d) { fs::create_symlink("/dev/null", d); }, false},
      {"standard output", [](const fs::path&, const fs::path& d) { fs::create_symlink("/proc/self/fd/1", d); }, false},
  };
  const auto before = Sources();
  for (const Writer& writer : writers) {
    for (const Destination& destination : destinations) {
      const std::string what = std::string(writer.what) + " at a " + destination.what;
      fs::remove_all(folder_ / "out");
      fs::remove_all(folder_ / "dest");
      const fs::path path = folder_ / writer.destination;
      fs::create_directories(path.parent_path());
      destination.make(source, path);
      const auto kind = fs::symlink_status(path).type();
      std::string command = writer.command;
      if (const auto at = command.find("DEST"); at != std::string::npos) command.replace(at, 4, path.string());
      const int exitCode = Cli(command);
      const bool aRunAtASource = writer.command.starts_with("run") && destination.writtenBeside;
      if (destination.writtenBeside && !aRunAtASource) {
        EXPECT_EQ(exitCode, 0) << what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << what;
      } else {
        EXPECT_NE(exitCode, 0) << what;
        EXPECT_EQ(fs::symlink_status(path).type(), kind) << what;
      }
      EXPECT_EQ(Sources(), before) << what;
    }
  }
}

// TARGET's path made to lead to the corpus while the run goes on: the run keeps writing
// into the folder it opened, and a list the tagger wrote elsewhere meanwhile fails its
// file instead of standing empty.
TEST_F(RunRecord, APathSwitchedDuringTheRunRedirectsNoWrite) {
  struct Case {
    const char* what;
    const char* target;  // as the command line names it
    const char* written;  // where the lists must be
    void (*switchIt)(const fs::path& folder);
  };
  const Case cases[] = {
      {"a link switched", "via", "real",
       [](const fs::path& f) {
         fs::create_symlink(f / "corpus", f / "switched");
         fs::rename(f / "switched", f / "via");
       }},
      {"the folder moved and a link put in its place", "real", "moved",
       [](const fs::path& f) {
         fs::rename(f / "real", f / "moved");
         fs::create_symlink(f / "corpus", f / "real");
       }},
  };
  const auto before = Sources();
  for (const Case& c : cases) {
    for (const char* name : {"via", "real", "moved"}) fs::remove_all(folder_ / name);
    fs::create_directory(folder_ / "real");
    fs::create_symlink(folder_ / "real", folder_ / "via");
    fs::remove(folder_ / "TT" / "bin" / "calls");
    test::WriteBytes(folder_ / "TT" / "bin" / "SLOW", "");
    const pid_t cli = Start("run " + (folder_ / "corpus").string() + " " + (folder_ / c.target).string() +
                            " --no-subdir --recombine --jobs 1 --tagger " + Tagger());
    c.switchIt(folder_.Path());
    const int exitCode = ExitCodeOf(cli);
    EXPECT_TRUE(exitCode == 0 || exitCode == 1) << c.what << ": " << exitCode;
    EXPECT_EQ(Sources(), before) << c.what;
    int lists = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / c.written)) {
      if (entry.path().extension() != ".txt") continue;
      EXPECT_GT(fs::file_size(entry.path()), 0u) << c.what << ": " << entry.path();
      ++lists;
    }
    EXPECT_GT(lists, 0) << c.what;
  }
  fs::remove(folder_ / "TT" / "bin" / "SLOW");
}

// A folder swapped for a link to the corpus the moment the run makes or uses it, before
// the run holds it: the run finds out what it holds and writes nothing among the sources.
TEST_F(RunRecord, AFolderSwappedAsItIsMadeNeverReachesTheSources) {
  struct Case {
    const char* what;
    std::string more;
    const char* watched;  // the folder whose new entry starts the swap
    const char* made;     // the start of that entry's name
    const char* swapped;  // what is swapped for the link, relative to the test's folder ("" for the entry)
  };
  const Case cases[] = {
      {"the dated list folder", "", "out", "tagged_cl_", ""},
      {"the dated text folder", "", "out", "tagged_plaintext_", ""},
      {"TARGET once the batch is written", "--no-subdir", "TT/bin", "Pellwick", "out"},
      {"TARGET of a stamped run", "--stamp S", "TT/bin", "Pellwick", "out"},
  };
  const auto before = Sources();
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "out");
    fs::remove_all(folder_ / "link");
    fs::create_directories(folder_ / "out");
    fs::create_directory_symlink(folder_ / "corpus", folder_ / "link");
    const int watch = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(watch, (folder_ / c.watched).c_str(), IN_CREATE);
    std::thread racer([&] {
      alignas(inotify_event) char events[4096];
      for (;;) {
        const ssize_t got = read(watch, events, sizeof events);
        if (got <= 0) return;
        for (char* at = events; at < events + got;) {
          const auto* event = reinterpret_cast<const inotify_event*>(at);
          at += sizeof(inotify_event) + event->len;
          if (event->len == 0 || !std::string(event->name).starts_with(c.made)) continue;
          const fs::path swapped = *c.swapped ? folder_ / c.swapped : folder_ / c.watched / event->name;
          renameat2(AT_FDCWD, (folder_ / "link").c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
          return;
        }
      }
    });
    const int exitCode = Cli(Run("out", c.more));
    close(watch);  // ends a racer that saw nothing
    racer.join();
    EXPECT_NE(exitCode, -1) << c.what;
    EXPECT_EQ(Sources(), before) << c.what;
    EXPECT_FALSE(fs::exists(folder_ / "corpus" / "lexmora-run.json")) << c.what;
    for (const auto& entry : fs::directory_iterator(folder_ / "corpus")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("tf_")) << c.what << ": " << entry.path();
    }
  }
}

// --delete-lists deletes the lists of a complete run only, and keeps its manifest.
TEST_F(RunRecord, DeletingListsKeepsWhatIsNotDone) {
  struct Case {
    const char* what;
    std::string first;  // an earlier run into the same target, or ""
    std::string more;
    int signal;  // sent once the tagger was called, or 0
    bool kaputt;  // a text the tagger fails
    int exitCode;
    bool listsDeleted;
  };
  const Case cases[] = {
      {"a plain run", "", "", 0, false, 0, true},
      {"a stamped run", "", "--stamp S", 0, false, 0, true},
      {"a resumed run", "--stamp S", "--stamp S --resume", 0, false, 0, true},
      {"a shard", "", "--stamp S --shard 1/2", 0, false, 2, false},
      {"a failure", "", "--stamp S", 0, true, 1, false},
      {"Ctrl-C", "", "--stamp S", SIGINT, false, 130, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "out");
    fs::remove(folder_ / "corpus" / "text9.txt");
    if (c.kaputt) test::WriteBytes(folder_ / "corpus" / "text9.txt", "Das ist KAPUTT.\n");
    if (!c.first.empty()) {
      ASSERT_EQ(Cli(Run("out", c.first)), 0) << c.what;
    }
    fs::remove(folder_ / "TT" / "bin" / "calls");
    if (c.signal != 0) test::WriteBytes(folder_ / "TT" / "bin" / "SLOW", "");
    const pid_t cli = Start(Run("out", c.more + " --delete-lists"));
    if (c.signal != 0) kill(cli, c.signal);
    EXPECT_EQ(ExitCodeOf(cli), c.exitCode) << c.what;
    fs::remove(folder_ / "TT" / "bin" / "SLOW");
    int lists = 0, texts = 0, manifests = 0;
    if (fs::exists(folder_ / "out")) {
      for (const auto& entry : fs::recursive_directory_iterator(folder_ / "out")) {
        const std::string folder = entry.path().parent_path().filename().string();
        manifests += entry.path().filename() == "lexmora-run.json";
        if (entry.path().extension() == ".txt") {
          (folder.starts_with("tagged_cl_") ? lists : texts) += 1;
        }
      }
    }
    if (c.exitCode == 2) {
      EXPECT_FALSE(fs::exists(folder_ / "out")) << c.what;
      continue;
    }
    EXPECT_EQ(manifests, 1) << c.what;
    EXPECT_EQ(lists == 0, c.listsDeleted) << c.what << ": " << lists << " lists";
    if (c.listsDeleted) {
      EXPECT_EQ(texts, 6) << c.what;
    }
  }
}

// Two resumes of one stamp at once: the second is refused while the first runs, and
// never takes a folder of its own; a resume finds the lists where the run put them.
TEST_F(RunRecord, AResumeKeepsToTheRunItResumes) {
  ASSERT_EQ(Cli(Run("out", "--stamp S --no-subdir")), 0);
  fs::remove(folder_ / "TT" / "bin" / "calls");
  const std::string resumed = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out", "--stamp S --resume") + " 2>&1");
  EXPECT_EQ(Calls(), 0) << resumed;
  EXPECT_NE(resumed.find("done: 0 files tagged (6 tagged before), 0 lists recombined; lists in " + (folder_ / "out").string() + ","),
            std::string::npos)
      << resumed;

  test::WriteBytes(folder_ / "TT" / "bin" / "SLOW", "");
  for (const char* more : {"--stamp S --resume", "--stamp S --no-subdir"}) {
    fs::remove_all(folder_ / "out");
    fs::remove(folder_ / "TT" / "bin" / "calls");
    const pid_t first = Start(Run("out", more));
    const std::string second = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out", more) + " 2>&1; echo exit $?");
    EXPECT_NE(second.find("is in use by another run"), std::string::npos) << more << ": " << second;
    EXPECT_NE(second.find("exit 2"), std::string::npos) << more << ": " << second;
    EXPECT_EQ(ExitCodeOf(first), 0) << more;
    EXPECT_FALSE(fs::exists(folder_ / "out" / "tagged_cl_S_2")) << more;
    EXPECT_FALSE(fs::exists(folder_ / "out" / "tagged_plaintext_S_2")) << more;
    EXPECT_EQ(Calls(), 6) << more;
  }
  fs::remove(folder_ / "TT" / "bin" / "SLOW");
}

// SIGTERM and SIGHUP (a batch system's cancel or time limit, a closed terminal) end the
// taggers at once and leave a manifest that says so, the texts of the lists finished,
// no lock and no temporary file; --resume then gives the files of one run. A single
// Ctrl-C finishes the file in hand and stops the same way.
TEST_F(RunRecord, ASignalledRunEndsCleanlyAndResumes) {
  ASSERT_EQ(Cli(Run("whole", "--stamp S")), 0);
  const auto whole = Outputs("whole");
  struct Case {
    int signal;
    int exitCode;
    const char* end;
    std::string flags = "";
    int calls = 3;  // before the signal
  };
  // Grouped: the signal comes while the second group is tagged.
  const Case cases[] = {{SIGTERM, 143, "terminated"},
                        {SIGHUP, 129, "terminated"},
                        {SIGINT, 130, "cancelled"},
                        {SIGTERM, 143, "terminated", "--files-per-call 2", 2},
                        {SIGINT, 130, "cancelled", "--files-per-call 2", 2}};
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "stopped");
    fs::remove(folder_ / "TT" / "bin" / "calls");
    test::WriteBytes(folder_ / "TT" / "bin" / "SLOW", "");
    const pid_t cli = Start(Run("stopped", "--stamp S " + c.flags), c.calls, (folder_ / "errors").string());
    kill(cli, c.signal);
    EXPECT_EQ(ExitCodeOf(cli), c.exitCode) << c.end;
    // Ctrl-C is told to have been heard, and what a second one does; an end is no question.
    const std::string errors = test::ReadBytes(folder_ / "errors");
    EXPECT_EQ(errors.find("lexmora-cli: stopping after the files in hand; Ctrl-C again ends them\n") != std::string::npos,
              c.signal == SIGINT)
        << c.end << ": " << errors;
    fs::remove(folder_ / "TT" / "bin" / "SLOW");
    const json stopped = json::parse(test::ReadBytes(folder_ / "stopped" / "tagged_cl_S" / "lexmora-run.json"));
    EXPECT_EQ(stopped["end"], c.end);
    int tagged = 0;
    for (const auto& [name, entry] : stopped["files"].items()) {
      if (entry["status"] != "tagged") continue;
      ++tagged;
      EXPECT_TRUE(fs::exists(entry["text"].get<std::string>())) << c.end << ": no text of " << name;
    }
    EXPECT_GE(tagged, 2) << c.end;
    EXPECT_LT(tagged, 6) << c.end;
    for (const auto& entry : fs::recursive_directory_iterator(folder_ / "stopped")) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".lexmora-")) << c.end << ": left " << entry.path();
    }
    const int before = Calls();
    ASSERT_EQ(Cli(Run("stopped", "--stamp S --resume")), 0) << c.end;
    EXPECT_EQ(Calls() - before, 6 - tagged) << c.end;
    EXPECT_EQ(Outputs("stopped"), whole) << c.end;
  }
}

// A resume tags again what a change of the installation could change, and only
// recombines again after a change of the table or the options: each time its files are
// those of a whole run made as things are now. A source deleted since takes its list and
// text with it.
TEST_F(RunRecord, AResumeRedoesWhatAChangeAffects) {
  // A program of its own, so that its template may change.
  fs::create_directories(folder_ / "app");
  fs::copy_file(LEXMORA_CLI, folder_ / "app" / "lexmora-cli");
  fs::copy_file(LEXMORA_TEMPLATE, folder_ / "app" / "batchvorl_g.cfg");
  const std::string cli = (folder_ / "app" / "lexmora-cli").string();
  const auto append = [](const fs::path& file, const std::string& text) {
    test::WriteBytes(file, test::ReadBytes(file) + text);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path& folder)> change;
    std::string flags;  // of the resume and the whole run it is compared with
    int tagged;         // files tagged again
  };
  // A text of two paragraphs, whose lists differ with and without their mark.
  test::WriteBytes(folder_ / "corpus" / "text5.txt", "Die Katzen schliefen.\n\nDer PROAV.\n");
  const Case cases[] = {
      {"nothing", [](const fs::path&) {}, "", 0},
      {"the table", [](const fs::path&) {}, "--set NN=token", 0},
      {"an option", [](const fs::path&) {}, "--sentence-per-line", 0},
      {"paragraphs kept: the tagger reads marks", [](const fs::path&) {}, "--keep-paragraphs", 6},
      {"the template", [&](const fs::path& f) { append(f / "app" / "batchvorl_g.cfg", "rem changed\r\n"); }, "", 6},
      {"the parameter file", [&](const fs::path& f) { append(f / "TT" / "lib" / "german.par", "\n"); }, "", 6},
      {"the abbreviations", [&](const fs::path& f) { append(f / "TT" / "lib" / "german-abbreviations", "usw.\n"); }, "", 6},
      {"the tokenizer", [&](const fs::path& f) { append(f / "TT" / "cmd" / "tokenize.pl", "# changed\n"); }, "", 6},
      {"the tagger", [&](const fs::path& f) { append(f / "TT" / "bin" / "tree-tagger", "# changed\n"); }, "", 6},
      {"a source deleted (last: it stays so)", [](const fs::path& f) { fs::remove(f / "corpus" / "text2.txt"); }, "", 0},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "out");
    fs::remove_all(folder_ / "now");
    const auto command = [&](const std::string& target, const std::string& more) {
      return cli + " " + Run(target, "--stamp S -q " + more) + " >/dev/null 2>&1";
    };
    ASSERT_EQ(std::system(command("out", "").c_str()), 0) << c.what;
    c.change(folder_.Path());
    fs::remove(folder_ / "TT" / "bin" / "calls");
    ASSERT_EQ(std::system(command("out", "--resume " + c.flags).c_str()), 0) << c.what;
    EXPECT_EQ(Calls(), c.tagged) << c.what;
    ASSERT_EQ(std::system(command("now", c.flags).c_str()), 0) << c.what;
    EXPECT_EQ(Outputs("out"), Outputs("now")) << c.what;
    // The lists of the run, with a new table, give the texts a run with it gives.
    fs::remove_all(folder_ / "again");
    ASSERT_EQ(Cli("recombine --from-run " + (folder_ / "out" / "tagged_cl_S").string() + " -o " +
                  (folder_ / "again" / "tagged_plaintext_S").string() + " -q " + c.flags),
              0)
        << c.what;
    auto texts = Outputs("now");
    std::erase_if(texts, [](const auto& file) { return file.first.starts_with("tagged_cl_"); });
    EXPECT_EQ(Outputs("again"), texts) << c.what;
  }
}

// Dropping --recombine on a resume tags nothing again.
TEST_F(RunRecord, AResumeWithoutRecombiningKeepsTheLists) {
  ASSERT_EQ(Cli(Run("out", "--stamp S")), 0);
  fs::remove(folder_ / "TT" / "bin" / "calls");
  ASSERT_EQ(Cli("run " + (folder_ / "corpus").string() + " " + (folder_ / "out").string() + " --tagger " + Tagger() +
                " --stamp S --resume"),
            0);
  EXPECT_EQ(Calls(), 0);
}

// An installation that fails every file stops the run after its first few, once.
TEST_F(RunRecord, ARunWhoseFirstFilesAllFailAlikeStops) {
  for (int i = 0; i < 20; ++i) test::WriteBytes(folder_ / "corpus" / ("text" + std::to_string(i) + ".txt"), "KAPUTT.\n");
  const std::string output = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out") + " 2>&1; echo exit $?");
  EXPECT_LE(Calls(), 6) << output;  // a tagger started as the fifth failed runs to its end
  EXPECT_NE(output.find("The first 5 files all failed the same way (the tagger ended with exit code 3)"), std::string::npos)
      << output;
  EXPECT_NE(output.find("exit 1"), std::string::npos) << output;
}

// merge-reports joins every shard of one split of one corpus, made alike, each once;
// anything else is refused, naming the shard.
TEST_F(RunRecord, MergeRefusesShardsThatDoNotMakeOneRun) {
  for (const char* shard : {"1/3", "2/3", "3/3"}) ASSERT_EQ(Cli(Run("out", std::string("--stamp S --shard ") + shard)), 0);
  ASSERT_EQ(Cli(Run("table", "--stamp S --shard 3/3 --set NN=token")), 0);
  test::WriteBytes(folder_ / "corpus" / "text9.txt", "Noch einer.\n");
  ASSERT_EQ(Cli(Run("other", "--stamp S --shard 3/3")), 0);
  const auto shard = [&](const char* target, int k) {
    return (folder_ / target / "tagged_cl_S" / ("lexmora-run." + std::to_string(k) + "-of-3.json")).string();
  };
  struct Case {
    const char* what;
    std::string reports;
    std::string message;
  };
  // Shard 1's manifest with an entry of a file of shard 2's part (a failed one said done),
  // and with that file in its part too.
  const json second = json::parse(test::ReadBytes(shard("out", 2)));
  const std::string secondsFile = second["files"].begin().key();
  const auto forged = [&](const std::string& how) {
    const fs::path file = folder_ / (how + ".json");
    json first = json::parse(test::ReadBytes(shard("out", 1)));
    first["files"][secondsFile] = second["files"][secondsFile];
    if (how == "given") first["shard"]["files"].push_back(secondsFile);
    if (!fs::exists(file)) test::WriteBytes(file, first.dump());
    return file.string();
  };
  const Case cases[] = {
      {"all", shard("out", 1) + " " + shard("out", 2) + " " + shard("out", 3), ""},
      {"a missing shard", shard("out", 1) + " " + shard("out", 3), "the manifest of shard 2/3 is missing"},
      {"a shard twice", shard("out", 1) + " " + shard("out", 2) + " " + shard("out", 2), shard("out", 2) + " is shard 2/3 again"},
      {"a shard of another corpus", shard("out", 1) + " " + shard("out", 2) + " " + shard("other", 3),
       shard("other", 3) + " split another file list"},
      {"a shard with another table", shard("out", 1) + " " + shard("out", 2) + " " + shard("table", 3),
       shard("table", 3) + " was made with another table or options"},
      {"a shard holding another shard's file", forged("holds") + " " + shard("out", 2) + " " + shard("out", 3),
       forged("holds") + " holds " + secondsFile + ", which its part of the split does not give it (it is " +
           shard("out", 2) + "'s)"},
      {"a shard given another shard's file", forged("given") + " " + shard("out", 2) + " " + shard("out", 3),
       " is given " + secondsFile + ", which the split gives "},
  };
  for (const Case& c : cases) {
    fs::remove(folder_ / "merged.json");
    const std::string output = test::OutputOf(std::string(LEXMORA_CLI) + " merge-reports -o " +
                                              (folder_ / "merged.json").string() + " " + c.reports + " 2>&1; echo exit $?");
    if (c.message.empty()) {
      EXPECT_NE(output.find("exit 0"), std::string::npos) << c.what << ": " << output;
      EXPECT_EQ(json::parse(test::ReadBytes(folder_ / "merged.json"))["shards"].size(), 3u) << c.what;
      continue;
    }
    EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
    EXPECT_NE(output.find("exit 2"), std::string::npos) << c.what << ": " << output;
    EXPECT_FALSE(fs::exists(folder_ / "merged.json")) << c.what;
  }
  // An output that is one of the reports, here spelled another way, is refused and the
  // shard's manifest stays.
  const std::string firstShard = test::ReadBytes(shard("out", 1));
  const std::string spelled = (folder_ / "out" / "." / "tagged_cl_S" / "lexmora-run.1-of-3.json").string();
  const std::string onInput =
      test::OutputOf(std::string(LEXMORA_CLI) + " merge-reports -o " + spelled + " " + shard("out", 1) + " " +
                     shard("out", 2) + " " + shard("out", 3) + " 2>&1; echo exit $?");
  EXPECT_NE(onInput.find("is the report " + shard("out", 1) + ": merging would replace it"), std::string::npos) << onInput;
  EXPECT_NE(onInput.find("exit 2"), std::string::npos) << onInput;
  EXPECT_EQ(test::ReadBytes(shard("out", 1)), firstShard);
}

// A plain run names its dated folders by today's date in ISO form, so that they sort by
// day; a resume still finds folders named by a short date, as earlier versions did.
TEST_F(RunRecord, DatedFoldersAreIsoDatesAndOldOnesAreResumed) {
  const auto today = [] {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return std::string(text);
  };
  const auto folders = [&](const char* target) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_ / target)) {
      if (entry.is_directory()) names.insert(entry.path().filename().string());
    }
    return names;
  };
  const std::string before = today();
  ASSERT_EQ(Cli(Run("out")), 0);
  const std::string after = today();
  const std::set<std::string> dated = folders("out");
  EXPECT_TRUE(dated == std::set<std::string>({"tagged_cl_" + before, "tagged_plaintext_" + before}) ||
              dated == std::set<std::string>({"tagged_cl_" + after, "tagged_plaintext_" + after}))
      << *dated.begin();

  // The folders of an earlier version's run ("12/15/26" made "12_15_26").
  ASSERT_EQ(Cli(Run("old", "--stamp 12/15/26")), 0);
  fs::remove(folder_ / "old" / "tagged_plaintext_12_15_26" / "tf_text0.txt");
  fs::remove(folder_ / "TT" / "bin" / "calls");
  const std::string resumed = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("old", "--resume") + " 2>&1");
  EXPECT_EQ(Calls(), 0) << resumed;
  EXPECT_EQ(folders("old"), (std::set<std::string>{"tagged_cl_12_15_26", "tagged_plaintext_12_15_26"})) << resumed;
  EXPECT_TRUE(fs::exists(folder_ / "old" / "tagged_plaintext_12_15_26" / "tf_text0.txt")) << resumed;
}

// --recursive takes the texts of SOURCE's subfolders and keeps their folders under the
// dated folders; hidden folders, links to folders and TARGET inside SOURCE are not read.
// A resume, a gone source and --from-run find them there; a subfolder of the outputs
// that leads into the sources refuses the run.
TEST_F(RunRecord, ARecursiveRunKeepsTheFoldersOfTheCorpus) {
  const fs::path corpus = folder_ / "corpus";
  fs::create_directories(corpus / "briefe" / "1901");
  fs::create_directories(corpus / ".versteckt");
  test::WriteBytes(corpus / "briefe" / "b.txt", "Die Katzen schliefen.\n");
  test::WriteBytes(corpus / "briefe" / "1901" / "c.txt", "Der Regen fiel.\n");
  test::WriteBytes(corpus / ".versteckt" / "d.txt", "Nicht lesen.\n");
  fs::create_directory_symlink(folder_ / "TT", corpus / "link");
  const std::string recursive = "--stamp S --recursive -q";
  // TARGET inside SOURCE: its dated folders are never read as sources.
  ASSERT_EQ(Cli(Run("corpus/out", recursive)), 0);
  ASSERT_EQ(Cli(Run("corpus/out", recursive)), 0);
  auto outputs = Outputs("corpus/out");
  EXPECT_EQ(outputs.size(), 16u);
  for (const char* name : {"1901/c.txt", "1901/tf_c.txt", "briefe/b.txt", "briefe/tf_b.txt"}) {
    EXPECT_TRUE(outputs.contains(name)) << name;
  }
  const fs::path lists = corpus / "out" / "tagged_cl_S";
  const json manifest = json::parse(test::ReadBytes(lists / "lexmora-run.json"));
  EXPECT_TRUE(manifest["files"].contains("briefe/1901/c.txt")) << manifest["files"];
  EXPECT_EQ(manifest["files"].size(), 8u);
  EXPECT_EQ(test::ReadBytes(corpus / "out" / "tagged_plaintext_S" / "briefe" / "1901" / "tf_c.txt"), " die Regen fiel .");

  fs::remove(folder_ / "TT" / "bin" / "calls");
  fs::remove(corpus / "briefe" / "b.txt");
  const std::string resumed = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("corpus/out", "--stamp S --recursive --resume") + " 2>&1");
  EXPECT_EQ(Calls(), 0) << resumed;
  EXPECT_NE(resumed.find("briefe/b.txt: the source is gone"), std::string::npos) << resumed;
  EXPECT_FALSE(fs::exists(lists / "briefe" / "b.txt"));
  EXPECT_FALSE(fs::exists(corpus / "out" / "tagged_plaintext_S" / "briefe" / "tf_b.txt"));

  ASSERT_EQ(Cli("recombine --from-run " + lists.string() + " -o " + (folder_ / "again").string()), 0);
  EXPECT_EQ(test::ReadBytes(folder_ / "again" / "briefe" / "1901" / "tf_c.txt"), " die Regen fiel .");

  // A subfolder of the outputs that is a link into the sources.
  const auto sources = Sources();
  fs::create_directories(folder_ / "hostile" / "tagged_cl_S");
  fs::create_directory_symlink(corpus / "briefe", folder_ / "hostile" / "tagged_cl_S" / "briefe");
  const std::string refused = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("hostile", recursive) + " 2>&1; echo exit $?");
  EXPECT_NE(refused.find("exit 2"), std::string::npos) << refused;
  EXPECT_EQ(Sources(), sources);
}

// A run writes the corpus formats it is asked for, each file named in the manifest with
// the text's metadata, and every file passes the outside checker of its format's rules;
// convert --one-file gives the texts' files joined; a source gone takes its files along.
TEST_F(RunRecord, CorpusFormatsFollowTheRun) {
  // Columns not in the order of their names, one name twice, a cell of two lines.
  test::WriteBytes(folder_ / "meta.csv", "Datei;Jahr;Autor;Autor\n"
                                         "text0;1901;\"M\xC3\xBCller & \"\"S\xC3\xB6hne\"\"\";\"zwei\r\nZeilen\"\n"
                                         "text1.txt;1902;Ben;\nnope.txt;1;x;\n");
  const std::string run = std::string(LEXMORA_CLI) + " " +
                          Run("out", "--stamp S --format text,vrt,conllu --metadata " + (folder_ / "meta.csv").string());
  const std::string said = test::OutputOf(run + " 2>&1; echo exit $?");
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  EXPECT_NE(said.find("line 5: no text nope.txt among the files of the run"), std::string::npos) << said;
  EXPECT_NE(said.find("no row for text5.txt"), std::string::npos) << said;
  const fs::path out = folder_ / "out";
  const json manifest = json::parse(test::ReadBytes(out / "tagged_cl_S" / "lexmora-run.json"));
  EXPECT_EQ(manifest["vrtFolder"], (out / "tagged_vrt_S").string());
  EXPECT_EQ(manifest["files"]["text0.txt"]["conllu"], (out / "tagged_conllu_S" / "text0.conllu").string());
  EXPECT_EQ(manifest["files"]["text0.txt"]["metadata"]["Autor"], "M\xC3\xBCller & \"S\xC3\xB6hne\"");
  EXPECT_EQ(manifest["files"]["text0.txt"]["metadata"]["Autor_2"], "zwei\r\nZeilen");
  EXPECT_NE(test::ReadBytes(out / "tagged_vrt_S" / "text0.vrt")
                .find("<text id=\"text0\" file=\"text0.txt\" jahr=\"1901\" autor=\"M\xC3\xBCller &amp; &quot;S\xC3\xB6hne&quot;\" "
                      "autor_2=\"zwei  Zeilen\">\n<s>\n"),
            std::string::npos);
  EXPECT_EQ(Outputs("out").size(), 12u);  // lists and texts, as without the formats
  std::string vrt, conllu;
  for (int i = 0; i < 6; ++i) {
    vrt += test::ReadBytes(out / "tagged_vrt_S" / ("text" + std::to_string(i) + ".vrt"));
    conllu += test::ReadBytes(out / "tagged_conllu_S" / ("text" + std::to_string(i) + ".conllu"));
  }
  ASSERT_EQ(Cli("convert --format vrt,conllu --one-file --from-run " + (out / "tagged_cl_S").string() + " -o " +
                (folder_ / "one").string()),
            0);
  EXPECT_EQ(test::ReadBytes(folder_ / "one" / "corpus.vrt"), vrt);
  EXPECT_EQ(test::ReadBytes(folder_ / "one" / "corpus.conllu"), conllu);
#if defined(LEXMORA_PYTHON) && defined(LEXMORA_CHECK_VRT)
  for (const auto& [checker, folder] : {std::pair(LEXMORA_CHECK_VRT, out / "tagged_vrt_S"),
                                        std::pair(LEXMORA_CHECK_CONLLU, out / "tagged_conllu_S"),
                                        std::pair(LEXMORA_CHECK_VRT, folder_ / "one" / "corpus.vrt"),
                                        std::pair(LEXMORA_CHECK_CONLLU, folder_ / "one" / "corpus.conllu")}) {
    const std::string files = fs::is_directory(folder) ? folder.string() + "/*" : folder.string();
    // CoNLL-U is held to its sources too: each "# text" the source's sentence.
    const std::string sources =
        std::string(checker) == LEXMORA_CHECK_CONLLU ? " --sources " + (folder_ / "corpus").string() : "";
    const std::string checked =
        test::OutputOf(std::string(LEXMORA_PYTHON) + " " + checker + sources + " " + files + " 2>&1; echo exit $?");
    EXPECT_EQ(checked, "exit 0\n") << checker;
  }
#endif

  fs::remove(folder_ / "corpus" / "text2.txt");
  ASSERT_EQ(Cli(Run("out", "--stamp S --resume --format text,vrt,conllu")), 0);
  EXPECT_FALSE(fs::exists(out / "tagged_vrt_S" / "text2.vrt"));
  EXPECT_FALSE(fs::exists(out / "tagged_conllu_S" / "text2.conllu"));
  EXPECT_TRUE(fs::exists(out / "tagged_vrt_S" / "text3.vrt"));
  // Without the table now: the manifest tells the metadata the files were written with.
  EXPECT_EQ(test::ReadBytes(out / "tagged_vrt_S" / "text1.vrt").substr(0, 39), "<text id=\"text1\" file=\"text1.txt\">\n<s>\n");
  EXPECT_FALSE(json::parse(test::ReadBytes(out / "tagged_cl_S" / "lexmora-run.json"))["files"]["text1.txt"].contains("metadata"));
  EXPECT_EQ(Cli("run " + (folder_ / "corpus").string() + " " + (folder_ / "none").string() + " --format vrt --tagger " +
                Tagger()),
            2);  // the formats are what recombining writes
}

// A tagger that loses the end of a text, or a part of its middle, fails that file, named
// with where its list stops or what it leaves out; the manifest tells how far each list
// reached into its source, and --resume tags the file again.
TEST_F(RunRecord, ATaggerThatDropsPartOfATextIsNamed) {
  struct DropCase {
    const char* mode;
    const char* said;
    json alignment;
  };
  const DropCase cases[] = {
      {"DROP", "text9.txt: the tagger's list stops at word 4 of 10: Dann kam die Sonne. Alle lachten laut.",
       {{"tokens", 4}, {"aligned", 4}, {"changed", 0}, {"sourceWords", 10}, {"alignedThroughWord", 3}, {"wordsLeftOut", 0}}},
      {"MIDDLE", "text9.txt: the tagger's list leaves out 4 words of 10, the first at word 4: Dann kam die Sonne.",
       {{"tokens", 8}, {"aligned", 8}, {"changed", 0}, {"sourceWords", 10}, {"alignedThroughWord", 10}, {"wordsLeftOut", 4}}},
  };
  test::WriteBytes(folder_ / "corpus" / "text9.txt", "Der Regen fiel.\nDann kam die Sonne.\nAlle lachten laut.\n");
  for (const DropCase& c : cases) {
    fs::remove_all(folder_ / "out");
    test::WriteBytes(folder_ / "TT" / "bin" / "DROP", c.mode);
    const std::string said = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out", "--stamp S --format text,conllu") +
                                            " 2>&1; echo exit $?");
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("exit 1"), std::string::npos) << said;
    const fs::path manifestPath = folder_ / "out" / "tagged_cl_S" / "lexmora-run.json";
    json files = json::parse(test::ReadBytes(manifestPath))["files"];
    EXPECT_EQ(files["text9.txt"]["status"], "failed") << c.mode;
    EXPECT_EQ(files["text9.txt"]["alignment"], c.alignment) << c.mode;
    EXPECT_EQ(files["text0.txt"]["alignment"],
              json({{"tokens", 8}, {"aligned", 8}, {"changed", 0}, {"sourceWords", 6}, {"alignedThroughWord", 6}, {"wordsLeftOut", 0}}));
    EXPECT_FALSE(fs::exists(folder_ / "out" / "tagged_conllu_S" / "text9.conllu")) << c.mode;

    fs::remove(folder_ / "TT" / "bin" / "DROP");
    fs::remove(folder_ / "TT" / "bin" / "calls");
    ASSERT_EQ(Cli(Run("out", "--stamp S --resume --format text,conllu")), 0) << c.mode;
    EXPECT_EQ(Calls(), 1);
    files = json::parse(test::ReadBytes(manifestPath))["files"];
    EXPECT_EQ(files["text9.txt"]["status"], "tagged");
    EXPECT_EQ(files["text9.txt"]["alignment"]["alignedThroughWord"], 10);
    EXPECT_NE(test::ReadBytes(folder_ / "out" / "tagged_conllu_S" / "text9.conllu").find("# text = Dann kam die Sonne.\n"),
              std::string::npos);
  }
}

// CoNLL-U keeps the source's spacing whatever the source's encoding and line ends: each
// "# text" is the source's sentence, its forms joined as SpaceAfter says, and an empty
// line of the source starts a paragraph, with or without the marks of --keep-paragraphs;
// the outside checker holds every file to its source.
// A tagger that fails because the disk it writes the list to filled up seldom says so
// itself: the file's reason does.
TEST_F(RunRecord, ATaggerThatFailsOnAFullDiskIsToldSo) {
  const fs::path out = folder_ / "out";
  fs::create_directories(out);
  if (geteuid() != 0 || mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "no small disk can be mounted here";
  }
  test::WriteBytes(folder_ / "TT" / "bin" / "FILL", (out / "filler").string());
  const std::string said = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out", "--stamp S") + " 2>&1; echo exit $?");
  umount2(out.c_str(), MNT_DETACH);
  EXPECT_NE(said.find("text0.txt: the tagger ended with exit code 1; the disk of " + (out / "tagged_cl_S").string() +
                      " is full (0 KB free)"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("exit 1"), std::string::npos) << said;
}

TEST_F(RunRecord, ConlluReadsAsTheSourceInEveryEncoding) {
  const std::string text =
      "\xE2\x80\x9EKomm her\xE2\x80\x9C, rief sie (laut) \xE2\x80\x93 und die K\xC3\xA4tzchen kamen.\n"
      "Sie fra\xC3\x9F" "en  um 8.30 Uhr; danach:\tSchlaf!\n\n"
      "Ein neuer Absatz \xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e.\n";
  const auto wide = [](const std::string& utf8, bool bigEndian, bool mark) {
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char16_t unit : Utf16FromUtf8(utf8)) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? high : low;
      bytes += bigEndian ? low : high;
    }
    return bytes;
  };
  fs::remove_all(folder_ / "corpus");
  fs::create_directories(folder_ / "corpus");
  for (const bool crlf : {false, true}) {
    std::string lines = text;
    if (crlf) {
      lines.clear();
      for (const char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const std::string end = crlf ? "-crlf.txt" : ".txt";
    test::WriteBytes(folder_ / "corpus" / ("utf8" + end), lines);
    test::WriteBytes(folder_ / "corpus" / ("utf8-mark" + end), "\xEF\xBB\xBF" + lines);
    test::WriteBytes(folder_ / "corpus" / ("cp1252" + end), AnsiFromUtf8(lines));
    test::WriteBytes(folder_ / "corpus" / ("utf16le" + end), wide(lines, false, true));
    test::WriteBytes(folder_ / "corpus" / ("utf16be" + end), wide(lines, true, true));
    test::WriteBytes(folder_ / "corpus" / ("utf16le-unmarked" + end), wide(lines, false, false));
  }
  for (const std::string paragraphs : {"", "--keep-paragraphs"}) {
    const std::string target = paragraphs.empty() ? "out" : "out-p";
    ASSERT_EQ(Cli(Run(target, "--stamp S --format conllu " + paragraphs)), 0) << paragraphs;
    const fs::path conllu = folder_ / target / "tagged_conllu_S";
    for (const auto& entry : fs::directory_iterator(folder_ / "corpus")) {
      const std::string written = test::ReadBytes(conllu / entry.path().filename().replace_extension(".conllu"));
      const std::string name = entry.path().filename().string();
      EXPECT_NE(written.find("# text = \xE2\x80\x9EKomm her\xE2\x80\x9C, rief sie (laut) \xE2\x80\x93 und die "
                             "K\xC3\xA4tzchen kamen.\n"),
                std::string::npos)
          << name << paragraphs << "\n" << written;
      // "; : !" end sentences too.
      EXPECT_NE(written.find("\n# newpar\n# sent_id = " + entry.path().stem().string() + "-5\n# text = Ein neuer Absatz"),
                std::string::npos)
          << name << paragraphs << "\n" << written;
      EXPECT_NE(written.find("\t\xE2\x80\x9E\t\xE2\x80\x9E\tPUNCT\t$(\t_\t_\t_\t_\tSpaceAfter=No\n"), std::string::npos)
          << name << "\n" << written;
    }
#if defined(LEXMORA_PYTHON) && defined(LEXMORA_CHECK_CONLLU)
    const std::string checked = test::OutputOf(std::string(LEXMORA_PYTHON) + " " + LEXMORA_CHECK_CONLLU + " --sources " +
                                               (folder_ / "corpus").string() + " " + conllu.string() + " 2>&1; echo exit $?");
    EXPECT_EQ(checked, "exit 0\n") << paragraphs;
#endif
  }
}

// A name that is not UTF-8 (Windows-1252 from an old disk) is tagged like any other,
// written into the manifest in a form every JSON reader takes, and found again by a
// resume, and in the UTF-8 of the corpus formats as the manifest writes it; a name with a
// line break stays on one line of the messages.
TEST_F(RunRecord, OddNamesAreTaggedRecordedAndResumed) {
  test::WriteBytes(folder_ / "corpus" / "k\xE4se.txt", "Der K\xE4se.\n");
  test::WriteBytes(folder_ / "corpus" / "k\\xE4se.txt", "Der Name schreibt die Maske aus.\n");  // backslash, x, E, 4
  test::WriteBytes(folder_ / "corpus" / "a\nlexmora-cli: forged.txt", "Das ist KAPUTT.\n");
  test::WriteBytes(folder_ / "corpus" / "b\x1b[2J\xc2\x9b" "2J.txt", "Das ist KAPUTT.\n");  // ESC and CSI clear the screen
  const std::string output = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out", "--stamp S --format text,vrt") + " 2>&1");
  EXPECT_NE(output.find("\"a\\nlexmora-cli: forged.txt\": the tagger ended with exit code 3"), std::string::npos) << output;
  EXPECT_EQ(output.find("\nlexmora-cli: forged"), std::string::npos) << output;
  EXPECT_NE(output.find("\"b\\x1B[2J\\u009B2J.txt\": the tagger"), std::string::npos) << output;
  const json manifest = json::parse(test::ReadBytes(folder_ / "out" / "tagged_cl_S" / "lexmora-run.json"));
  ASSERT_EQ(manifest["files"].size(), 10u);
  const json& entry = manifest["files"]["k\\xE4se.txt"].contains("pathBytes") ? manifest["files"]["k\\xE4se.txt"]
                                                                                : manifest["files"]["k\\xE4se.txt/2"];
  EXPECT_EQ(entry["status"], "tagged");
  EXPECT_TRUE(entry["pathBytes"].get<std::string>().ends_with("2f6be473652e747874")) << entry;  // "/k\xE4se.txt"
  EXPECT_EQ(test::ReadBytes(folder_ / "out" / "tagged_plaintext_S" / "tf_k\xE4se.txt"), " die K\xE4se .");
  EXPECT_EQ(test::ReadBytes(folder_ / "out" / "tagged_vrt_S" / "k\xE4se.vrt").substr(0, 46),
            "<text id=\"k\\xE4se\" file=\"k\\xE4se.txt\">\n<s>\nDer");
  fs::remove(folder_ / "TT" / "bin" / "calls");
  EXPECT_EQ(Cli(Run("out", "--stamp S --resume --format text,vrt")), 1);
  EXPECT_EQ(Calls(), 2);  // the failing texts only
}

// Damaged or hostile manifests end the command with a message naming them, never a
// crash or gigabytes; a shard of a huge N costs what a small one does.
TEST_F(RunRecord, ManifestsAndShardsAreReadWithinBounds) {
  const fs::path lists = folder_ / "out" / "tagged_cl_S";
  fs::create_directories(lists);
  struct Case {
    const char* what;
    std::string manifest;
    const char* message;
  };
  const Case cases[] = {
      {"deep", "{\"files\":{}, \"x\":" + std::string(2 << 20, '[') + std::string(2 << 20, ']') + "}", "nested deeper than"},
      {"huge", "", "larger than the 128 MB"},
  };
  for (const Case& c : cases) {
    const fs::path manifest = lists / "lexmora-run.json";
    test::WriteBytes(manifest, c.manifest);
    if (c.manifest.empty()) fs::resize_file(manifest, (128u << 20) + 1);  // sparse: nothing is written
    for (const std::string& command : {"merge-reports -o " + (folder_ / "m.json").string() + " " + manifest.string(),
                                       Run("out", "--stamp S --resume")}) {
      const std::string output = test::OutputOf(std::string(LEXMORA_CLI) + " " + command + " 2>&1; echo exit $?");
      EXPECT_NE(output.find(manifest.string() + ": " + c.message), std::string::npos) << c.what << ": " << output;
      EXPECT_NE(output.find("exit 2"), std::string::npos) << c.what << ": " << output;
    }
  }
  fs::remove_all(folder_ / "out");
  EXPECT_EQ(Cli(Run("out", "--shard 1/2147483647")), 0);
  EXPECT_EQ(Outputs("out").size(), 2u);  // the largest text, and its text
}

// A manifest whose lists lie outside its list folder ("..", however spelt) is not
// believed: a resume removes nothing there for a gone source, and --from-run writes no
// text outside its -o folder.
TEST_F(RunRecord, AManifestReachesNoFileOutsideItsFolders) {
  ASSERT_EQ(Cli(Run("out", "--stamp S")), 0);
  const fs::path lists = folder_ / "out" / "tagged_cl_S";
  fs::create_directories(lists / "sub");
  fs::create_directories(folder_ / "victim");
  const fs::path manifestFile = lists / "lexmora-run.json";
  const std::string intact = test::ReadBytes(manifestFile);
  for (const std::string list : {"../../victim/keep.txt", "sub/../../../victim/keep.txt", "./../../victim/keep.txt"}) {
    test::WriteBytes(folder_ / "victim" / "keep.txt", "precious");
    json manifest = json::parse(intact);
    json entry = manifest["files"]["text0.txt"];
    entry["path"] = (folder_ / "gone" / "keep.txt").string();
    entry["list"] = (lists / list).string();
    manifest["files"]["keep.txt"] = entry;
    test::WriteBytes(manifestFile, manifest.dump());
    EXPECT_EQ(Cli("recombine --from-run " + lists.string() + " -o " + (folder_ / "again" / "a").string()), 1) << list;
    // convert counts the list it leaves out as recombine does.
    EXPECT_EQ(Cli("convert --format vrt --from-run " + lists.string() + " -o " + (folder_ / "again" / "v").string()), 1)
        << list;
    EXPECT_TRUE(fs::exists(folder_ / "again" / "a" / "tf_text0.txt")) << list;
    EXPECT_EQ(Cli(Run("out", "--stamp S --resume")), 0) << list;
    EXPECT_EQ(test::ReadBytes(folder_ / "victim" / "keep.txt"), "precious") << list;
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder_ / "victim"), {}), 1) << list;
    EXPECT_FALSE(fs::exists(folder_ / "victim" / "tf_keep.txt")) << list;
  }
  // An entry of a source that is gone, claiming another file's list and text: the resume
  // removes what that gone source's own name gives, never what the entry names.
  json manifest = json::parse(intact);
  json entry = manifest["files"]["text1.txt"];
  entry["path"] = (folder_ / "corpus" / "weg.txt").string();
  manifest["files"]["weg.txt"] = entry;
  test::WriteBytes(manifestFile, manifest.dump());
  test::WriteBytes(lists / "weg.txt", "a list of the gone source");
  const std::string resumed = test::OutputOf(std::string(LEXMORA_CLI) + " " + Run("out", "--stamp S --resume") + " 2>&1");
  EXPECT_NE(resumed.find("weg.txt: the source is gone"), std::string::npos) << resumed;
  EXPECT_FALSE(fs::exists(lists / "weg.txt"));
  EXPECT_TRUE(fs::exists(lists / "text1.txt"));
  EXPECT_TRUE(fs::exists(folder_ / "out" / "tagged_plaintext_S" / "tf_text1.txt"));
}

// Bytes that are no UTF-8 under its strict rules (overlong forms, surrogates, past
// U+10FFFF, cut sequences) in a text read as UTF-8 become U+FFFD, each counted; a text
// holding them is no UTF-8 to the guess. convert makes them U+FFFD in a UTF-8 run's
// lists, and reads a list of no told encoding as ANSI: its files are UTF-8 either way.
TEST_F(RunRecord, BytesThatAreNoUtf8AreNeverPassedOn) {
  fs::remove_all(folder_ / "corpus");
  fs::create_directories(folder_ / "corpus");
  fs::create_directories(folder_ / "lists");
  const auto& cases = test::Utf8Cases();
  std::string convertLists;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "u" + std::to_string(i) + ".txt";
    test::WriteBytes(folder_ / "corpus" / name, "Die Katze a" + cases[i].bytes + "b schl\xC3\xA4" "ft.\n");
    test::WriteBytes(folder_ / "lists" / name, "a" + cases[i].bytes + "b\tNN\tx\n");
    convertLists += " " + (folder_ / "lists" / name).string();
  }
  const auto replaced = [&](const test::Utf8Case& c) {
    std::string token = "a";
    for (std::size_t k = 0; k < c.malformed; ++k) token += "\xEF\xBF\xBD";
    return c.malformed == 0 ? "a" + c.bytes + "b" : token + "b";
  };
  for (const bool chosen : {true, false}) {
    const std::string target = chosen ? "chosen" : "guessed";
    const fs::path out = folder_ / target;
    ASSERT_EQ(Cli("run " + (folder_ / "corpus").string() + " " + out.string() + " --stamp S --recombine --format text,vrt,conllu " +
                  "--tagger " + LEXMORA_DEMO_UTF8_TAGGER + (chosen ? " --source-encoding utf-8" : "")),
              0);
    const json manifest = json::parse(test::ReadBytes(out / "tagged_cl_S" / "lexmora-run.json"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const test::Utf8Case& c = cases[i];
      const std::string name = "u" + std::to_string(i);
      const json& entry = manifest["files"][name + ".txt"];
      const std::string what = target + ", " + c.what;
      EXPECT_EQ(entry["encoding"], chosen || c.malformed == 0 ? "UTF-8" : "ANSI") << what;
      EXPECT_EQ(entry.value("charactersMalformed", 0u), chosen ? c.malformed : 0u) << what;
      for (const fs::path& file : {out / "tagged_cl_S" / (name + ".txt"), out / "tagged_vrt_S" / (name + ".vrt"),
                                  out / "tagged_conllu_S" / (name + ".conllu")}) {
        const std::string bytes = test::ReadBytes(file);
        EXPECT_TRUE(IsValidUtf8(bytes)) << what << ": " << file;
        if (chosen) {
          EXPECT_NE(bytes.find(replaced(c)), std::string::npos) << what << ": " << bytes;
        }
      }
    }
  }
#if defined(LEXMORA_PYTHON) && defined(LEXMORA_CHECK_CONLLU)
  // Marked UTF-8, so that the outside checker reads the sources as the run did: a cut
  // character is one U+FFFD to it too.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const fs::path source = folder_ / "corpus" / ("u" + std::to_string(i) + ".txt");
    test::WriteBytes(source, "\xEF\xBB\xBF" + test::ReadBytes(source));
  }
  ASSERT_EQ(Cli("run " + (folder_ / "corpus").string() + " " + (folder_ / "marked").string() +
                " --stamp S --format conllu --recombine --tagger " + LEXMORA_DEMO_UTF8_TAGGER),
            0);
  EXPECT_EQ(test::OutputOf(std::string(LEXMORA_PYTHON) + " " + LEXMORA_CHECK_CONLLU + " --sources " +
                           (folder_ / "corpus").string() + " " + (folder_ / "marked" / "tagged_conllu_S").string() +
                           " 2>&1; echo exit $?"),
            "exit 0\n");
#endif
  // convert: a UTF-8 run's lists holding such bytes, and lists of no told encoding.
  std::size_t malformed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    fs::copy_file(folder_ / "lists" / ("u" + std::to_string(i) + ".txt"),
                  folder_ / "chosen" / "tagged_cl_S" / ("u" + std::to_string(i) + ".txt"), fs::copy_options::overwrite_existing);
    malformed += cases[i].malformed;
  }
  const std::string fromRun = test::OutputOf(std::string(LEXMORA_CLI) + " convert --format vrt,conllu --from-run " +
                                             (folder_ / "chosen" / "tagged_cl_S").string() + " -o " +
                                             (folder_ / "fromrun").string() + " 2>&1; echo exit $?");
  EXPECT_NE(fromRun.find(std::to_string(malformed) + " malformed UTF-8 characters of the lists became U+FFFD"),
            std::string::npos) << fromRun;
  EXPECT_NE(fromRun.find("exit 0"), std::string::npos) << fromRun;
  ASSERT_EQ(Cli("convert --format vrt,conllu -o " + (folder_ / "named").string() + convertLists), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    for (const char* folder : {"fromrun", "named"}) {
      for (const char* extension : {".vrt", ".conllu"}) {
        const std::string bytes = test::ReadBytes(folder_ / folder / ("u" + std::to_string(i) + extension));
        EXPECT_TRUE(IsValidUtf8(bytes)) << folder << extension << ", " << cases[i].what;
        if (std::string(folder) == "fromrun") {
          EXPECT_NE(bytes.find(replaced(cases[i])), std::string::npos) << bytes;
        }
      }
    }
  }
}

// A UTF-8 tagger that writes a byte that forms no character: the corpus formats hold
// U+FFFD there, the run names the file and the manifest counts the byte.
TEST_F(RunRecord, ATaggersBytesThatAreNoUtf8AreCountedInTheFormats) {
  fs::copy(fs::path(LEXMORA_DEMO_UTF8_TAGGER).parent_path().parent_path(), folder_ / "TU", fs::copy_options::recursive);
  fs::remove(folder_ / "TU" / "bin" / "Pellwick.bat");
  fs::rename(folder_ / "TU" / "bin" / "tree-tagger", folder_ / "TU" / "bin" / "real-tagger");
  test::WriteBytes(folder_ / "TU" / "bin" / "tree-tagger",
                   "#!/bin/sh\n\"$(dirname \"$0\")/real-tagger\" \"$@\" | sed \"s/Katze/Ka$(printf '\\300')tze/\"\n");
  fs::permissions(folder_ / "TU" / "bin" / "tree-tagger", fs::perms::owner_all);
  fs::remove_all(folder_ / "corpus");
  fs::create_directories(folder_ / "corpus");
  test::WriteBytes(folder_ / "corpus" / "k.txt", "Die Katze schl\xC3\xA4" "ft.\n");
  const std::string said = test::OutputOf(std::string(LEXMORA_CLI) + " run " + (folder_ / "corpus").string() + " " +
                                          (folder_ / "out").string() + " --stamp S --recombine --format vrt --tagger " +
                                          (folder_ / "TU" / "bin" / "tree-tagger").string() + " 2>&1; echo exit $?");
  EXPECT_NE(said.find("k.txt: 1 character that is not well-formed UTF-8"), std::string::npos) << said;
  EXPECT_NE(said.find("exit 0"), std::string::npos) << said;
  ASSERT_NE(test::ReadBytes(folder_ / "out" / "tagged_cl_S" / "k.txt").find("Ka\xC0tze"), std::string::npos);
  EXPECT_NE(test::ReadBytes(folder_ / "out" / "tagged_vrt_S" / "k.vrt").find("Ka\xEF\xBF\xBDtze\tNN"), std::string::npos);
  const json manifest = json::parse(test::ReadBytes(folder_ / "out" / "tagged_cl_S" / "lexmora-run.json"));
  EXPECT_EQ(manifest["files"]["k.txt"].value("listCharactersMalformed", 0u), 1u);
}

// convert refuses an output that is one of its inputs, under any name, before writing;
// "-o -" writes the one file of one format to standard output; markup left out is
// counted once, however many formats are written.
TEST_F(RunRecord, ConvertNeverReplacesItsInputs) {
  const fs::path lists = folder_ / "lists";
  fs::create_directories(lists);
  fs::create_directories(folder_ / "into");
  const std::string list = "<Arne>\nHallo\tITJ\thallo\n.\t$.\t.\n";
  test::WriteBytes(folder_ / "into" / "corpus.vrt", list);
  test::WriteBytes(lists / "m.txt", list);
  fs::create_hard_link(lists / "m.txt", folder_ / "into" / "m.conllu");
  struct Refused {
    const char* what;
    std::string words;
    std::string message;
  };
  const Refused refused[] = {
      {"--one-file onto a list", "--format vrt --one-file -o into into/corpus.vrt",
       "the output into/corpus.vrt is the input into/corpus.vrt"},
      {"a file onto a list under another name", "--format vrt,conllu -o into lists/m.txt",
       "the output into/m.conllu is the input lists/m.txt"},
      {"-o - of two formats", "--format vrt,conllu --one-file -o - lists/m.txt", "-o - writes one file to standard output"},
      {"-o - of a file a list", "--format vrt -o - lists/m.txt", "-o - writes one file to standard output"},
  };
  const std::string cli = "cd " + folder_.Path().string() + " && " + LEXMORA_CLI + " convert ";
  for (const Refused& r : refused) {
    const std::string said = test::OutputOf(cli + r.words + " 2>&1; echo exit $?");
    EXPECT_NE(said.find(r.message), std::string::npos) << r.what << ": " << said;
    EXPECT_NE(said.find("exit 2"), std::string::npos) << r.what << ": " << said;
    EXPECT_EQ(test::ReadBytes(folder_ / "into" / "corpus.vrt"), list) << r.what;
    EXPECT_EQ(test::ReadBytes(lists / "m.txt"), list) << r.what;
    EXPECT_FALSE(fs::exists(folder_ / "-")) << r.what;
  }
  const std::string two = test::OutputOf(cli + "--format vrt,conllu -o both lists/m.txt");
  EXPECT_EQ(two, "2 files written in both\n1 markup line left out (--keep-markup keeps them)\n");
  const std::string piped = test::OutputOf(cli + "--format conllu --one-file -q -o - lists/m.txt");
  EXPECT_EQ(piped, test::ReadBytes(folder_ / "both" / "m.conllu"));
  EXPECT_FALSE(fs::exists(folder_ / "-"));
}

}  // namespace
}  // namespace lexmora
