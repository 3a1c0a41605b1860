// lexmora-cli as scripts call it: exit codes, and nothing written when the words are off.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/progress_bar.h"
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
  ASSERT_EQ(std::system((std::string(LEXMORA_CLI) + " profile show " + profile + " > " + shown).c_str()), 0);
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
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --no-subdir --tagger " LEXMORA_DEMO_TAGGER), 2);
  EXPECT_EQ(test::ReadBytes(folder / "src" / "a.txt"), "Text");
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --jobs 0 --tagger " LEXMORA_DEMO_TAGGER), 2);
  EXPECT_EQ(ExitCodeOf("run " + src + " " + src + " --recombine --tagger " LEXMORA_DEMO_TAGGER), 0);
}

// Standard input and output make a pipe; what comes out equals the file's text.
TEST(Cli, RecombineThroughAPipe) {
  test::TempFolder folder;
  const std::string list = (folder / "l.txt").string();
  test::WriteBytes(list, "F\xC3\xBCr\tAPPR\tf\xC3\xBCr\r\nWeiden\tNN\tWeide|Weiden\r\n.\t$.\t.\r\n");
  const std::string cli = LEXMORA_CLI;
  for (const std::string flags : {"", " --sentence-per-line"}) {
    ASSERT_EQ(ExitCodeOf("recombine -o " + (folder / "out").string() + flags + " " + list), 0);
    ASSERT_EQ(std::system((cli + " recombine - -o -" + flags + " < " + list + " > " + (folder / "piped").string()).c_str()), 0);
    EXPECT_EQ(test::ReadBytes(folder / "piped"), test::ReadBytes(folder / "out" / "tf_l.txt")) << flags;
  }
  EXPECT_EQ(test::ReadBytes(folder / "piped"), "f\xC3\xBCr Weide\xC2\xB5Weiden .\n");
}

// SOURCE is only read: the dated folders go under TARGET, made when missing.
TEST(Cli, RunWritesUnderTargetOnly) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "Die Katze.");
  const std::string target = (folder / "out" / "deeper").string();
  ASSERT_EQ(ExitCodeOf("run " + (folder / "src").string() + " " + target + " --recombine --tagger " LEXMORA_DEMO_TAGGER), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "src"), {}), 1);
  int dated = 0;
  for (const auto& entry : fs::directory_iterator(target)) {
    const std::string name = entry.path().filename().string();
    dated += name.starts_with("tagged_cl_") || name.starts_with("tagged_plaintext_");
  }
  EXPECT_EQ(dated, 2);
}

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

// Runs lexmora-cli with these words, unquoted by any shell, in the given working folder.
Outcome RunCli(const std::vector<std::string>& arguments, const fs::path& folder) {
  const fs::path out = folder / ".out", err = folder / ".err";
  const pid_t child = fork();
  if (child == 0) {
    std::vector<std::string> words = {LEXMORA_CLI};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), test::ReadBytes(out), test::ReadBytes(err)};
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Texts the run cannot read whole are named on standard error: the bytes of a UTF-16
// text that form no character, and a text whose zero bytes tell no encoding (exit 1).
TEST(Cli, RunNamesTextsItCannotReadWhole) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "odd.txt", std::string("D\0i\0e\0 \0K\0a\0t\0z\0e\0.\0x", 21));
  test::WriteBytes(folder / "src" / "wide.txt", std::string("D\0\0\0i\0\0\0e\0\0\0.\0\0\0", 16));
  const Outcome run = RunCli({"run", "src", "out", "--recombine", "--tagger", LEXMORA_DEMO_TAGGER}, folder.Path());
  EXPECT_EQ(run.exitCode, 1);
  const char* const told[] = {
      "lexmora-cli: odd.txt: 1 character that is not well-formed UTF-16 (a lone surrogate, a cut last unit) "
      "became U+FFFD (\"?\" in ANSI) in the tagger's input\n",
      "lexmora-cli: wide.txt: the text holds zero bytes, which no ANSI or UTF-8 text holds, but not in the pattern "
      "of UTF-16: its encoding cannot be told",
  };
  for (const char* line : told) EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("1 character became \"?\" or U+FFFD (named above)"), std::string::npos) << run.out;
}

// The command line words every failure in English and names the file or folder; the
// window's texts ("Datei ... kann nicht geöffnet werden.", "check \"Save tagged files in
// subdirectory\"") never reach it.
TEST(Cli, FailuresAreToldInEnglishNamingTheFile) {
  test::TempFolder folder;
  const fs::path root = fs::canonical(folder.Path());
  const std::string tagger = LEXMORA_DEMO_TAGGER;
  fs::create_directories(root / "src");
  test::WriteBytes(root / "src" / "a.txt", "Die Katze schl\xC3\xA4" "ft.");
  // A text whose recombined name ("tf_" + it) is too long for the file system.
  const std::string longName = std::string(251, 'x') + ".txt";
  fs::create_directories(root / "long");
  test::WriteBytes(root / "long" / longName, "Ein Text.");
  test::WriteBytes(root / "file", "");
  test::WriteBytes(root / "l.txt", "Katzen\tNN\tKatze\r\n");
  fs::create_directories(root / "blocked" / "tf_l.txt");
  fs::create_directories(root / "taken");
  test::WriteBytes(root / "taken" / "tagged_cl_S", "");
  enum Stream { kOut, kErr };
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    Stream stream;
    std::string line;  // a whole line of what the command wrote there
  };
  // Perl as the check finds it: the first on the PATH.
  std::string perl;
  for (std::istringstream path(std::getenv("PATH")); perl.empty();) {
    std::string place;
    if (!std::getline(path, place, ':')) break;
    if (access((fs::path(place) / "perl").c_str(), X_OK) == 0) perl = (fs::path(place) / "perl").string();
  }
  ASSERT_FALSE(perl.empty()) << "no perl on the PATH";
  const std::string noTagger = ": name the tree-tagger program with --tagger PATH, or save it with "
                               "'lexmora-cli settings set-tagger PATH'";
  const Case cases[] = {
      {{"run", "src", "file/out", "--tagger", tagger}, 1, kErr,
       "lexmora-cli: cannot create " + (root / "file" / "out").string() + ": Not a directory"},
      {{"recombine", "-o", "file/out", "l.txt"}, 1, kErr, "lexmora-cli: cannot create file/out: Not a directory"},
      {{"recombine", "-o", "blocked", "l.txt"}, 1, kErr,
       "lexmora-cli: cannot create blocked/tf_l.txt: It is a folder, which a file must not replace."},
      {{"run", "src", "taken", "--stamp", "S", "--tagger", tagger}, 1, kErr,
       "lexmora-cli: cannot create " + (root / "taken" / "tagged_cl_S").string() + ": It is not a folder."},
      {{"run", "long", "out", "--recombine", "-q", "--tagger", tagger}, 1, kErr,
       "lexmora-cli: " + longName + ": cannot create " + (root / "out" / "tagged_plaintext_S" / ("tf_" + longName)).string() +
           ": File name too long"},
      {{"run", "src", "out", "--tagger", "nope"}, 2, kErr, "lexmora-cli: no tagger at " + (root / "nope").string() + noTagger},
      {{"preview", "src", "--tagger", "nope"}, 2, kErr, "lexmora-cli: no tagger at " + (root / "nope").string() + noTagger},
      {{"check", "--tagger", "nope"}, 2, kErr, "no tagger at " + (root / "nope").string() + noTagger},
      {{"run", "src", "src", "--no-subdir", "--tagger", tagger}, 2, kErr,
       "lexmora-cli: the lists would replace the source texts: TARGET " + (root / "src").string() +
           " is SOURCE; drop --no-subdir or choose another TARGET"},
      {{"profile", "show", "missing.dat"}, 1, kErr, "lexmora-cli: cannot open missing.dat: No such file or directory"},
      {{"recombine", "-o", "out", "--profile", "l.txt", "l.txt"}, 1, kErr,
       "lexmora-cli: cannot load l.txt: invalid stream format"},
      {{"check", "--tagger", tagger}, 0, kOut, "perl is at " + perl + ": the installation should work"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    // The long name's texts go to a dated folder of a known name.
    if (words[1] == "long") words.insert(words.end(), {"--stamp", "S"});
    std::string shown;
    for (const std::string& word : words) shown += " '" + word + "'";
    const Outcome outcome = RunCli(words, root);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << shown << "\n" << outcome.err;
    const std::string& text = c.stream == kOut ? outcome.out : outcome.err;
    EXPECT_NE(("\n" + text).find("\n" + c.line + "\n"), std::string::npos) << shown << "\n" << text;
    for (const char* german : {"Datei", "werden", "check \"", "perl.exe"}) {
      EXPECT_EQ((outcome.out + outcome.err).find(german), std::string::npos) << shown << ": " << german;
    }
  }
}

// Characters an encoding cannot hold (an ANSI tagger's input, an ANSI text): a line a
// file, or with -q one line for all.
TEST(Cli, QuietSumsUpTheCharactersLost) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "Die \xCE\xA9-Katze und \xE2\x82\xAC.");  // Ω: not in ANSI; € is
  test::WriteBytes(folder / "src" / "b.txt", "\xCE\xA9\xCE\xA9 Hunde.");
  test::WriteBytes(folder / "src" / "c.txt", "Nichts verloren.");
  const std::vector<std::string> run = {"run", "src", "out", "--stamp", "S", "--tagger", LEXMORA_DEMO_TAGGER};
  const std::vector<std::string> recombine = {"recombine", "-o", "out", "--output-encoding", "ansi",
                                              "src/a.txt", "src/b.txt", "src/c.txt"};
  struct Case {
    const std::vector<std::string>& command;
    const char* quiet;
    std::string err;
  };
  const Case cases[] = {
      {run, "-q",
       "lexmora-cli: 3 characters in 2 files became \"?\" (an encoding could not hold them); the manifest names them\n"},
      {run, "-v",
       "lexmora-cli: a.txt: 1 character that ANSI cannot hold became \"?\" in the tagger's input\n"
       "lexmora-cli: b.txt: 2 characters that ANSI cannot hold became \"?\" in the tagger's input\n"},
      {recombine, "-q", "lexmora-cli: 3 characters in 2 files became \"?\" (an encoding could not hold them)\n"},
      {recombine, "-v",
       "lexmora-cli: src/a.txt: 1 character that ANSI cannot hold became \"?\"\n"
       "lexmora-cli: src/b.txt: 2 characters that ANSI cannot hold became \"?\"\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.command;
    words.push_back(c.quiet);
    fs::remove_all(folder / "out");
    const Outcome outcome = RunCli(words, folder.Path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, c.err) << words[0] << " " << c.quiet;
    if (words[0] != "run") continue;
    const auto manifest = nlohmann::json::parse(test::ReadBytes(folder / "out" / "tagged_cl_S" / "lexmora-run.json"));
    EXPECT_EQ(manifest["files"]["a.txt"]["charactersNotHeld"], 1);
    EXPECT_EQ(manifest["files"]["b.txt"]["charactersNotHeld"], 2);
  }
}

// A profile written by the program (with the table changes given), in which the first
// `from` is replaced by `to`, as a hand-edited or foreign profile may hold it.
std::string EditedProfile(const fs::path& file, const std::vector<std::string>& changes, const std::string& from,
                          const std::string& to) {
  std::vector<std::string> words = {"profile", "write", file.string()};
  words.insert(words.end(), changes.begin(), changes.end());
  EXPECT_EQ(RunCli(words, file.parent_path()).exitCode, 0);
  std::string bytes = test::ReadBytes(file);
  bytes.replace(bytes.find(from), from.size(), to);
  test::WriteBytes(file, bytes);
  return file.string();
}

// A profile whose NN row has the target "lemmX": "token" replaced by another word of the
// same length.
std::string ProfileWithLemmX(const fs::path& folder) {
  return EditedProfile(folder / "lemmx.dat", {"--set", "NN=token"}, std::string("t\0o\0k\0e\0n\0", 10),
                       std::string("l\0e\0m\0m\0X\0", 10));
}

// Every command line gets a clear answer: its exit code and the first line of what it
// prints. Usage errors name the argument and give 2, never CLI11's own codes (105, 106...)
// and never an abort.
TEST(Cli, CommandLinesGetTheirExitCodeAndFirstLine) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "Ein Text.");
  test::WriteBytes(folder / "l.txt", "Katzen\tNN\tKatze\r\n");
  test::WriteBytes(folder / "big.dat", std::string(2 * 1024 * 1024, '\xFF'));
  fs::create_directories(folder / "nested" / "sub");  // *.txt files only below SOURCE
  test::WriteBytes(folder / "nested" / "sub" / "a.txt", "Ein Text.");
  const std::string nested = fs::canonical(folder / "nested").string();
  const std::string lemmX = ProfileWithLemmX(folder.Path());
  const std::string tagger = LEXMORA_DEMO_TAGGER;
  const std::string kHelp = "lexmora-cli: prepare German text corpora with TreeTagger, without the window.";
  const std::string kWarning =
      "lexmora-cli: warning: Tokens of NN (target \"lemmX\") will be left out: its target is none of token, "
      "lemma, POS, token_POS, lemma_POS.";
  enum Stream { kOut, kErr };
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    Stream stream;
    std::string firstLine;
  };
  const Case cases[] = {
      // help and version
      {{}, 2, kErr, kHelp},
      {{"--help"}, 0, kOut, kHelp},
      {{"--version"}, 0, kOut, "lexmora-cli " LEXMORA_VERSION},
      {{"recombine", "--help"}, 0, kOut, "turn tagged lists into running text"},
      {{"run", "-h"}, 0, kOut, "tag every *.txt file of a folder, and recombine the lists"},
      {{"preview", "--help"}, 0, kOut, "tag the start of a folder's first text and show it"},
      {{"check", "--help"}, 0, kOut, "check the tagger installation and Perl"},
      {{"stats", "--help"}, 0, kOut, "count tokens per tag in tagged lists, and the tags the table lacks"},
      {{"merge-reports", "--help"}, 0, kOut, "join the manifests of a run's shards into one"},
      {{"profile", "--help"}, 0, kOut, "show or write a profile, the tag table the window saves"},
      {{"profile", "show", "--help"}, 0, kOut, "print a saved profile: tag TAB target TAB 1 (checked) or 0, one row per line"},
      {{"help"}, 0, kOut, kHelp},
      {{"help", "run"}, 0, kOut, "tag every *.txt file of a folder, and recombine the lists"},
      {{"help", "profile", "show"}, 0, kOut, "print a saved profile: tag TAB target TAB 1 (checked) or 0, one row per line"},
      {{"help", "nonsense"}, 2, kErr, "lexmora-cli: unknown command 'nonsense'"},
      {{"help", "profile", "nonsense"}, 2, kErr, "lexmora-cli: unknown command 'nonsense'"},
      {{"profile", "write", "--help"}, 0, kOut, "save the table the flags make as a profile the window can load"},
      {{"settings", "--help"}, 0, kOut, "show or save the tagger path in settings.dat"},
      {{"settings", "show", "--help"}, 0, kOut, "print the saved tagger path"},
      {{"settings", "set-tagger", "--help"}, 0, kOut, "save the tagger path"},
      // --opt=value and --
      {{"recombine", "--output=out", "--set=NN=token_POS", "l.txt"}, 0, kOut, "1 recombined text in out"},
      {{"profile", "write", "--all-to=POS", "--", "-p.dat"}, 0, kOut, ""},
      {{"profile", "show", "--", "-p.dat"}, 0, kOut, "$(\tPOS\t1"},
      {{"profile", "show", "-p.dat"}, 2, kErr, "lexmora-cli: unknown option -p.dat"},
      // numbers: whole and in range
      {{"run", "src", "src", "--jobs", "2x"}, 2, kErr, "lexmora-cli: --jobs: '2x' is not a whole number from 1 to 256"},
      {{"run", "src", "src", "--jobs=1e9"}, 2, kErr, "lexmora-cli: --jobs: '1e9' is not a whole number from 1 to 256"},
      {{"run", "src", "src", "--jobs", "0"}, 2, kErr, "lexmora-cli: --jobs: '0' is not a whole number from 1 to 256"},
      {{"run", "src", "src", "--jobs", "257"}, 2, kErr, "lexmora-cli: --jobs: '257' is not a whole number from 1 to 256"},
      {{"run", "src", "src", "--jobs", "-1"}, 2, kErr, "lexmora-cli: --jobs: '-1' is not a whole number from 1 to 256"},
      {{"run", "src", "src", "--files-per-call", "Auto"}, 2, kErr,
       "lexmora-cli: --files-per-call: 'Auto' is neither auto nor a whole number from 1 to 10000"},
      {{"run", "src", "src", "--files-per-call", "0"}, 2, kErr,
       "lexmora-cli: --files-per-call: '0' is neither auto nor a whole number from 1 to 10000"},
      {{"run", "src", "src", "--timeout", "1.5"}, 2, kErr,
       "lexmora-cli: --timeout: '1.5' is not a whole number from 1 to 2147483647"},
      {{"run", "src", "src", "--timeout", "99999999999999999999"}, 2, kErr,
       "lexmora-cli: --timeout: '99999999999999999999' is not a whole number from 1 to 2147483647"},
      // empty folder and file names
      {{"run", "", "src"}, 2, kErr, "lexmora-cli: SOURCE: must not be empty"},
      {{"run", "src", ""}, 2, kErr, "lexmora-cli: TARGET: must not be empty"},
      {{"run", "src", "src", "--tagger", ""}, 2, kErr, "lexmora-cli: --tagger: must not be empty"},
      {{"recombine", "-o", "", "l.txt"}, 2, kErr, "lexmora-cli: --output: must not be empty"},
      {{"recombine", "-o", "out", "l.txt", ""}, 2, kErr, "lexmora-cli: LIST: must not be empty"},
      {{"recombine", "-o", "out", "--profile=", "l.txt"}, 2, kErr, "lexmora-cli: --profile: must not be empty"},
      {{"profile", "show", ""}, 2, kErr, "lexmora-cli: FILE: must not be empty"},
      {{"settings", "set-tagger", ""}, 2, kErr, "lexmora-cli: PATH: must not be empty"},
      // missing words
      {{"run", "src"}, 2, kErr, "lexmora-cli: TARGET is required"},
      {{"run", "src", "src", "--jobs"}, 2, kErr, "lexmora-cli: --jobs: 1 required N missing"},
      {{"recombine", "l.txt"}, 2, kErr, "lexmora-cli: --output is required"},
      {{"recombine", "-o", "out"}, 2, kErr, "lexmora-cli: no LIST given (or --from-run FOLDER)"},
      {{"profile"}, 2, kErr, "lexmora-cli: A subcommand is required"},
      {{"profile", "show"}, 2, kErr, "lexmora-cli: FILE is required"},
      // unknown words
      {{"nonsense"}, 2, kErr, "lexmora-cli: unknown command 'nonsense'"},
      {{"foo", "run"}, 2, kErr, "lexmora-cli: unknown command 'foo'"},
      {{"profile", "foo", "show"}, 2, kErr, "lexmora-cli: unknown command 'foo'"},
      {{"--frobnicate"}, 2, kErr, "lexmora-cli: unknown option --frobnicate"},
      {{"profile", "nonsense"}, 2, kErr, "lexmora-cli: unknown command 'nonsense'"},
      {{"run", "src", "src", "--frobnicate"}, 2, kErr, "lexmora-cli: unknown option --frobnicate"},
      {{"check", "extra"}, 2, kErr, "lexmora-cli: The following argument was not expected: extra"},
      // nothing to tag where the texts lie in subfolders
      {{"run", "nested", "out", "--tagger", tagger}, 2, kErr,
       "lexmora-cli: no *.txt files in " + nested + "; 1 folder of it holds some (--recursive reads them)"},
      // files that are no profile
      {{"profile", "show", "/dev/zero"}, 1, kErr,
       "lexmora-cli: cannot load /dev/zero: it is larger than 1 MB, so it is neither settings nor a profile"},
      {{"profile", "show", "big.dat"}, 1, kErr,
       "lexmora-cli: cannot load big.dat: it is larger than 1 MB, so it is neither settings nor a profile"},
      {{"profile", "show", "l.txt"}, 1, kErr, "lexmora-cli: cannot load l.txt: invalid stream format"},
      // targets that are none of the five words: warned of, before the work starts
      {{"profile", "show", lemmX}, 0, kErr, kWarning},
      {{"recombine", "-o", "out", "--profile", lemmX, "l.txt"}, 0, kErr, kWarning},
      {{"run", "src", "src", "--profile", lemmX, "--tagger", tagger}, 0, kErr, kWarning},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& word : c.words) words += " '" + word + "'";
    const Outcome outcome = RunCli(c.words, folder.Path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << words << "\n" << outcome.err;
    EXPECT_EQ(FirstLine(c.stream == kOut ? outcome.out : outcome.err), c.firstLine) << words;
  }
}

// Table flags apply one after the other, as given, whichever flags they are.
TEST(Cli, TableFlagsApplyInTheOrderGiven) {
  test::TempFolder folder;
  ASSERT_EQ(RunCli({"profile", "write", "pos.dat", "--all-to", "POS"}, folder.Path()).exitCode, 0);
  struct Case {
    std::vector<std::string> flags;
    std::string nnRow;
  };
  const Case cases[] = {
      {{"--all-to", "POS", "--set", "NN=token"}, "NN\ttoken\t1"},
      {{"--set", "NN=token", "--all-to", "POS"}, "NN\tPOS\t1"},
      {{"--profile", "pos.dat", "--set", "NN=token", "--uncheck", "NN"}, "NN\ttoken\t0"},
      {{"--uncheck", "NN", "--set=NN=token", "--profile", "pos.dat"}, "NN\tPOS\t1"},
      {{"--uncheck", "NN", "--check", "NN", "--uncheck", "NN"}, "NN\tlemma\t0"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"profile", "write", "out.dat"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    ASSERT_EQ(RunCli(words, folder.Path()).exitCode, 0);
    const std::string shown = RunCli({"profile", "show", "out.dat"}, folder.Path()).out;
    EXPECT_NE(shown.find("\n" + c.nnRow + "\n"), std::string::npos) << words.back() << "\n" << shown;
  }
}

// A copy of the sample corpus, each text seven times under other names.
void MakeCorpus(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& text : fs::directory_iterator(LEXMORA_DEMO_CORPUS)) {
    for (int copy = 0; copy < 7; ++copy) {
      std::string name = std::to_string(copy);
      name += text.path().filename().string();
      fs::copy_file(text.path(), folder / name);
    }
  }
}

// The lists of a folder (its manifest, which names its own run, aside).
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    files[entry.path().filename().string()] = test::ReadBytes(entry.path());
  }
  return files;
}

TEST(Cli, RunsAtOnceOnOneInstallationGiveTheListsOfSingleRuns) {
  test::TempFolder folder;
  for (const char* name : {"single", "first", "second"}) MakeCorpus(folder / name);
  // An installation of its own: other tests' runs may have batches in the demo's.
  const fs::path installation = fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path();
  fs::copy(installation, folder / "TT", fs::copy_options::recursive);
  const fs::path tagger = folder / "TT" / "bin" / fs::path(LEXMORA_DEMO_TAGGER).filename();
  auto run = [&](const char* name) {
    const std::string source = (folder / name).string();
    return "run " + source + " " + source + " --jobs 2 --tagger " + tagger.string();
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
  for (const auto& entry : fs::directory_iterator(tagger.parent_path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("Pellwick_")) << "a batch left behind";
  }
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

// The guard that ends the program's taggers should it be killed: its child running the
// shell by that name ("sh"); the taggers are scripts started by path. 0 while there is none.
pid_t GuardOf(pid_t program) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (!std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::string stat, argv0;
    try {
      stat = test::ReadBytes(entry.path() / "stat");
      argv0 = test::ReadBytes(entry.path() / "cmdline").substr(0, 3);
    } catch (const std::ios_base::failure&) {
      continue;  // it has just ended
    }
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent == program && argv0 == std::string("sh\0", 3)) return std::stoi(name);
  }
  return 0;
}

TEST(Cli, NoTaggerOutlivesTheProgram) {
  struct Case {
    const char* what;
    int files, jobs;
    int killGuardAt;           // taggers running when the guard is killed; 0: never
    int running;               // taggers running when the signals are sent
    std::vector<int> signals;
    std::string timeout;       // or a time limit that ends them
    int exitCode;              // of lexmora-cli; 128 + N for a signal
  };
  const Case cases[] = {
      {"a second Ctrl-C", 2, 2, 0, 2, {SIGINT, SIGINT}, "", 128 + SIGINT},
      {"SIGTERM", 2, 2, 0, 2, {SIGTERM}, "", 128 + SIGTERM},
      {"SIGHUP", 2, 2, 0, 2, {SIGHUP}, "", 128 + SIGHUP},
      {"kill -9", 2, 2, 0, 2, {SIGKILL}, "", 128 + SIGKILL},
      {"kill -9 while taggers start", 24, 24, 0, 1, {SIGKILL}, "", 128 + SIGKILL},
      {"the time limit", 2, 2, 0, 2, {}, "1", 1},
      {"kill -9 after the guard was killed while taggers ran", 2, 2, 2, 2, {SIGKILL}, "", 128 + SIGKILL},
      // The first tagger is ended at the time limit, and the second file starts after the
      // guard was replaced.
      {"kill -9 after the guard was killed and the next file started", 2, 1, 1, 2, {SIGKILL}, "1", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const fs::path tagger = HangingTagger(folder / "TT");
    fs::create_directories(folder / "src");
    for (int i = 0; i < c.files; ++i) test::WriteBytes(folder / "src" / (std::to_string(i) + ".txt"), "Ein Text.");
    std::vector<std::string> words = {LEXMORA_CLI, "run", (folder / "src").string(), (folder / "src").string(),
                                      "--jobs", std::to_string(c.jobs), "--tagger", tagger.string()};
    if (!c.timeout.empty()) words.insert(words.end(), {"--timeout", c.timeout});
    const pid_t cli = fork();
    if (cli == 0) {
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    const fs::path pids = folder / "TT" / "bin" / "pids";
    const auto awaitTaggers = [&](int count) {
      for (int tries = 0; tries < 500 && std::ranges::count(test::ReadBytes(pids), '\n') < count; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    if (c.killGuardAt > 0) {
      awaitTaggers(c.killGuardAt);
      const pid_t guard = GuardOf(cli);
      ASSERT_NE(guard, 0) << c.what;
      kill(guard, SIGKILL);
      pid_t next = 0;
      for (int tries = 0; tries < 500 && ((next = GuardOf(cli)) == 0 || next == guard); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(next != 0 && next != guard) << c.what << ": no new guard";
    }
    awaitTaggers(c.running);
    for (const int signal : c.signals) {
      kill(cli, signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int status = 0;
    waitpid(cli, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.exitCode) << c.what;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a tagger that escaped notes itself by now
    std::istringstream started(test::ReadBytes(pids));
    int seen = 0;
    for (std::string pid; started >> pid; ++seen) {
      for (int tries = 0; tries < 200 && !test::ProcessEnded(pid); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(test::ProcessEnded(pid)) << c.what << ": tagger " << pid << " still runs";
      if (!test::ProcessEnded(pid)) kill(std::stoi(pid), SIGKILL);
    }
    EXPECT_GE(seen, c.running) << c.what;
  }
}

// What check and run say of each layout of an installation, with the template it is
// used with. A broken one makes both fail (exit 2) naming every file the template names
// that is missing or no regular file, before any file is tagged (a FIFO is never waited
// on, whether the tagger's encoding is read from it or given); a current UTF-8 release
// called through the old template is told the line its template needs.
TEST(Cli, InstallationLayoutsAgainstCheckAndRun) {
  enum Change { kRemove, kFifo, kFolder, kNotRunnable };
  struct Case {
    const char* what;
    const char* installation;  // a demo installation's tagger, copied
    std::vector<std::pair<Change, const char*>> changes;
    std::vector<std::string> flags;  // for both commands
    std::vector<std::string> said;   // by check (stdout when it passes, else stderr) and by run (stderr)
  };
  const std::string kUtf8Advice = "perl \"%TAGDIR%/cmd/utf8-tokenize.perl\" -a \"%TAGDIR%/lib/german-abbreviations\"";
  const Case cases[] = {
      {"old ANSI release", LEXMORA_DEMO_TAGGER, {}, {}, {"the installation should work"}},
      {"current UTF-8 release", LEXMORA_DEMO_CURRENT_TAGGER, {}, {"--template", "batchvorl_g_utf8.cfg"},
       {"the installation should work"}},
      {"current UTF-8 release with the old template", LEXMORA_DEMO_CURRENT_TAGGER, {}, {},
       {"the tokenizer is missing: @/cmd/tokenize.pl", kUtf8Advice, "--template batchvorl_g_utf8.cfg",
        "The tagger installation is not whole: @/cmd/tokenize.pl is missing (the batch template"}},
      {"old ANSI release with the UTF-8 template", LEXMORA_DEMO_TAGGER, {}, {"--template", "batchvorl_g_utf8.cfg"},
       {"@/cmd/utf8-tokenize.perl is missing",
        "This is an older release of the tagger (@/cmd/tokenize.pl is there): choose its template, batchvorl_g.cfg "
        "(the default)",
        "perl \"%TAGDIR%/cmd/tokenize.pl\" -a \"%TAGDIR%/lib/german-abbreviations\"", "--template batchvorl_g.cfg chooses it"}},
      {"parameter file a FIFO", LEXMORA_DEMO_TAGGER, {{kFifo, "lib/german.par"}}, {},
       {"@/lib/german.par is a FIFO, not a regular file"}},
      {"parameter file a FIFO, encoding given", LEXMORA_DEMO_TAGGER, {{kFifo, "lib/german.par"}},
       {"--tagger-encoding", "ansi"}, {"@/lib/german.par is a FIFO, not a regular file"}},
      {"tokenizer a folder", LEXMORA_DEMO_TAGGER, {{kFolder, "cmd/tokenize.pl"}}, {},
       {"@/cmd/tokenize.pl is a folder, not a regular file"}},
      {"tagger not runnable", LEXMORA_DEMO_TAGGER, {{kNotRunnable, "bin/tree-tagger"}}, {},
       {"@/bin/tree-tagger is there, but this user may not run it as a program"}},
      {"template missing", LEXMORA_DEMO_TAGGER, {}, {"--template", "./nowhere.cfg"},
       {"lexmora-cli: cannot open ", "nowhere.cfg: No such file or directory"}},
      {"template a bare name found nowhere", LEXMORA_DEMO_TAGGER, {}, {"--template", "nowhere.cfg"},
       {"lexmora-cli: no batch template nowhere.cfg in ", fs::path(LEXMORA_CLI).parent_path().string() + ",",
        "give its path with --template"}},
      // A comment that names them does not count.
      {"template that writes no list", LEXMORA_DEMO_TAGGER, {}, {"--template", "nolist.cfg"},
       {"nolist.cfg names %2 (the tagged list) in none of its commands, so no file could be tagged"}},
      {"several missing", LEXMORA_DEMO_TAGGER, {{kRemove, "lib/german.par"}, {kRemove, "lib/german-abbreviations"}},
       {},
       {"the tagger installation is not whole; the batch template", "@/lib/german-abbreviations is missing",
        "@/lib/german.par is missing",
        "@/lib/german-abbreviations is missing, @/lib/german.par is missing (the batch template"}},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    const fs::path root = folder / "TT";
    fs::copy(fs::path(c.installation).parent_path().parent_path(), root, fs::copy_options::recursive);
    for (const auto& [change, file] : c.changes) {
      if (change == kNotRunnable) {
        fs::permissions(root / file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::remove);
        continue;
      }
      fs::remove(root / file);
      if (change == kFifo) {
        ASSERT_EQ(mkfifo((root / file).c_str(), 0600), 0);
      }
      if (change == kFolder) fs::create_directory(root / file);
    }
    fs::create_directories(folder / "src");
    test::WriteBytes(folder / "src" / "a.txt", "Die Quasselstrippe schlief.");
    test::WriteBytes(folder / "nolist.cfg", "rem tags %1 into %2\r\n@perl \"%TAGDIR%/cmd/tokenize.pl\" %1 > %%2\r\n");
    const std::string tagger = (root / "bin" / "tree-tagger").string();
    std::vector<std::string> check = {"check", "--tagger", tagger};
    std::vector<std::string> run = {"run", (folder / "src").string(), (folder / "out").string(), "--recombine",
                                    "--stamp", "S", "--tagger", tagger};
    for (auto* words : {&check, &run}) words->insert(words->end(), c.flags.begin(), c.flags.end());
    // A run that waits on a FIFO is ended by a writer that comes late, and the test fails
    // on the list it then tags.
    std::thread lateWriter;
    for (const auto& [change, file] : c.changes) {
      if (change != kFifo) continue;
      lateWriter = std::thread([fifo = root / file] {
        std::this_thread::sleep_for(std::chrono::seconds(20));
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      });
    }
    const Outcome checked = RunCli(check, folder.Path());
    const Outcome ran = RunCli(run, folder.Path());
    if (lateWriter.joinable()) lateWriter.detach();
    const bool whole = c.said.front() == "the installation should work";
    EXPECT_EQ(checked.exitCode, whole ? 0 : 2) << c.what << "\n" << checked.err;
    EXPECT_EQ(ran.exitCode, whole ? 0 : 2) << c.what << "\n" << ran.err;
    const std::string told = checked.out + checked.err + ran.err;
    for (std::string line : c.said) {
      for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, root.string());
      EXPECT_NE(told.find(line), std::string::npos) << c.what << ": " << line << "\n" << told;
    }
    const fs::path list = folder / "out" / "tagged_cl_S" / "a.txt";
    EXPECT_EQ(fs::exists(list), whole) << c.what;
    if (whole) {
      // The current release's template asks for -no-unknown: an unknown word is its own lemma.
      const bool noUnknown = c.installation == std::string(LEXMORA_DEMO_CURRENT_TAGGER);
      EXPECT_NE(test::ReadBytes(list).find(noUnknown ? "Quasselstrippe\tNN\tQuasselstrippe" : "Quasselstrippe\tNN\t<unknown>"),
                std::string::npos)
          << c.what << "\n" << test::ReadBytes(list);
    }
  }
}

// Small lists counted by hand: UTF-8 with CR LF; markup, an empty line, "<unknown>" in
// three letter cases and PROAV (the table has PAV); one lemma under two tags, with the
// three punctuation tags; the same word in ANSI.
void WriteStatsLists(const fs::path& folder) {
  test::WriteBytes(folder / "a.txt", "Die\tART\tdie\r\nKatzen\tNN\tKatze\r\nschliefen\tVVFIN\t<unknown>\r\n.\t$.\t.\r\n");
  test::WriteBytes(folder / "b.txt",
                   "<p>\n\nKatze\tNN\t<UNKNOWN>\nda\tPROAV\tda\nKatze\tNN\tKatze\nLiebe\tNN\t<Unknown>\n");
  test::WriteBytes(folder / "c.txt",
                   "die\tART\tdie\n(\t$(\t(\nKatze\tNN\tKatze\n,\t$,\t,\ndie\tPRELS\tdie\nschlief\tVVFIN\tschlafen\n"
                   ".\t$.\t.\n");
  test::WriteBytes(folder / "ansi.txt", "f\xFCr\tAPPR\tf\xFCr\n");
  test::WriteBytes(folder / "utf8.txt", "f\xC3\xBCr\tAPPR\tf\xC3\xBCr\n");
  test::WriteBytes(folder / "ansi-tag.txt", "x\tN\xC4\tx\n");
  test::WriteBytes(folder / "utf8-tag.txt", "y\tN\xC3\x84\ty\n");
}

// A profile whose row NN is "N\xC4" ("NÄ" in ANSI): a table with a tag outside ASCII.
std::string ProfileWithTagOutsideAscii(const fs::path& folder) {
  return EditedProfile(folder / "na.dat", {}, std::string("\x02N\0N\0", 5), std::string("\x02N\0\xC4\0", 5));
}

TEST(Cli, StatsCountsTheListsTogether) {
  test::TempFolder folder;
  WriteStatsLists(folder.Path());
  const std::string profile = ProfileWithTagOutsideAscii(folder.Path());
  const std::string kHeader = "kind\ttext\ttokens\tunknown_lemmas\n";
  struct Case {
    std::vector<std::string> words;
    std::string out;
  };
  const Case cases[] = {
      {{"a.txt"},
       kHeader + "tag\t$.\t1\t0\ntag\tART\t1\t0\ntag\tNN\t1\t0\ntag\tVVFIN\t1\t1\ntotal\t\t4\t1\nmarkup_lines\t\t0\t\n"},
      {{"a.txt", "b.txt"},
       kHeader +
           "tag\t$.\t1\t0\ntag\tART\t1\t0\ntag\tNN\t4\t2\ntag\tPROAV\t1\t0\ntag\tVVFIN\t1\t1\ntotal\t\t8\t3\n"
           "markup_lines\t\t1\t\nnot_in_table\tPROAV\t1\t0\n"},
      // by count, then by text: "." before the other lemmas seen once; "<unknown>" is the token
      {{"a.txt", "b.txt", "--freq", "lemma", "--top", "2"},
       kHeader +
           "tag\t$.\t1\t0\ntag\tART\t1\t0\ntag\tNN\t4\t2\ntag\tPROAV\t1\t0\ntag\tVVFIN\t1\t1\ntotal\t\t8\t3\n"
           "markup_lines\t\t1\t\nnot_in_table\tPROAV\t1\t0\nlemma\tKatze\t3\t\nlemma\t.\t1\t\n"},
      // markup and empty lines are no tokens: the frequencies add up to the total
      {{"b.txt", "--freq=token", "--top=0"},
       kHeader + "tag\tNN\t3\t2\ntag\tPROAV\t1\t0\ntotal\t\t4\t2\nmarkup_lines\t\t1\t\nnot_in_table\tPROAV\t1\t0\n"
                 "token\tKatze\t2\t\ntoken\tLiebe\t1\t\ntoken\tda\t1\t\n"},
      // an ANSI list and a UTF-8 list: one word in UTF-8
      {{"ansi.txt", "utf8.txt", "--freq", "lemma_POS"},
       kHeader + "tag\tAPPR\t2\t0\ntotal\t\t2\t0\nmarkup_lines\t\t0\t\nlemma_POS\tf\xC3\xBCr_APPR\t2\t\n"},
      // a tag outside ASCII, in an ANSI and a UTF-8 list: one tag, found in a table that has it
      {{"ansi-tag.txt", "utf8-tag.txt"},
       kHeader + "tag\tN\xC3\x84\t2\t0\ntotal\t\t2\t0\nmarkup_lines\t\t0\t\nnot_in_table\tN\xC3\x84\t2\t0\n"},
      {{"ansi-tag.txt", "utf8-tag.txt", "--profile", profile},
       kHeader + "tag\tN\xC3\x84\t2\t0\ntotal\t\t2\t0\nmarkup_lines\t\t0\t\n"},
      // columns aligned by characters, not bytes
      {{"ansi.txt", "b.txt", "--format", "table", "--freq", "token"},
       "Tag    Tokens  Unknown lemmas\n"
       "APPR        1               0\n"
       "NN          3               2\n"
       "PROAV       1               0\n"
       "Total       5               2\n"
       "\n"
       "Markup lines (not tokens, such as <SNIP>): 1\n"
       "Types: 4 distinct tokens in 5 tokens\n"
       "Type/token ratio: 0.8000; hapax (types seen once): 3\n"
       "\n"
       "Not in the table (the recombination writes nothing for their tokens):\n"
       "Tag    Tokens  Unknown lemmas\n"
       "PROAV       1               0\n"
       "\n"
       "By frequency, 4 of 4 distinct:\n"
       "Token  Count\n"
       "Katze      2\n"
       "Liebe      1\n"
       "da         1\n"
       "f\xC3\xBCr        1\n"},
      {{"a.txt", "--format", "table"},
       "Tag    Tokens  Unknown lemmas\n"
       "$.          1               0\n"
       "ART         1               0\n"
       "NN          1               0\n"
       "VVFIN       1               1\n"
       "Total       4               1\n"
       "\n"
       "Markup lines (not tokens, such as <SNIP>): 0\n"
       "Types: 4 distinct tokens in 4 tokens\n"
       "Type/token ratio: 1.0000; hapax (types seen once): 4\n"
       "\n"
       "Every tag is in the table.\n"},
      // each list, then all together (an empty list); --top holds for each
      {{"a.txt", "b.txt", "--by-text", "--freq", "lemma", "--top", "1"},
       "list\t" + kHeader +
           "a.txt\ttag\t$.\t1\t0\na.txt\ttag\tART\t1\t0\na.txt\ttag\tNN\t1\t0\na.txt\ttag\tVVFIN\t1\t1\n"
           "a.txt\ttotal\t\t4\t1\na.txt\tmarkup_lines\t\t0\t\n"
           "a.txt\ttypes\tlemma\t4\t\na.txt\thapax\tlemma\t4\t\na.txt\ttype_token_ratio\tlemma\t1.000000\t\n"
           "a.txt\tlemma\t.\t1\t\n"
           "b.txt\ttag\tNN\t3\t2\nb.txt\ttag\tPROAV\t1\t0\nb.txt\ttotal\t\t4\t2\nb.txt\tmarkup_lines\t\t1\t\n"
           "b.txt\ttypes\tlemma\t3\t\nb.txt\thapax\tlemma\t2\t\nb.txt\ttype_token_ratio\tlemma\t0.750000\t\n"
           "b.txt\tnot_in_table\tPROAV\t1\t0\nb.txt\tlemma\tKatze\t2\t\n"
           "\ttag\t$.\t1\t0\n\ttag\tART\t1\t0\n\ttag\tNN\t4\t2\n\ttag\tPROAV\t1\t0\n\ttag\tVVFIN\t1\t1\n"
           "\ttotal\t\t8\t3\n\tmarkup_lines\t\t1\t\n"
           "\ttypes\tlemma\t6\t\n\thapax\tlemma\t5\t\n\ttype_token_ratio\tlemma\t0.750000\t\n"
           "\tnot_in_table\tPROAV\t1\t0\n\tlemma\tKatze\t3\t\n"},
      // lemma+tag is a table of its own, by count, then lemma, then tag
      {{"c.txt", "--freq", "lemma+tag", "--top", "4"}, "lemma\ttag\tcount\n(\t$(\t1\n,\t$,\t1\n.\t$.\t1\nKatze\tNN\t1\n"},
      {{"c.txt", "b.txt", "--by-text", "--freq", "lemma+tag", "--exclude-tags", "punct", "--top", "0"},
       "list\tlemma\ttag\tcount\n"
       "c.txt\tKatze\tNN\t1\nc.txt\tdie\tART\t1\nc.txt\tdie\tPRELS\t1\nc.txt\tschlafen\tVVFIN\t1\n"
       "b.txt\tKatze\tNN\t2\nb.txt\tLiebe\tNN\t1\nb.txt\tda\tPROAV\t1\n"
       "\tKatze\tNN\t3\n\tLiebe\tNN\t1\n\tda\tPROAV\t1\n\tdie\tART\t1\n\tdie\tPRELS\t1\n\tschlafen\tVVFIN\t1\n"},
      // a section a list, which names the tags the table lacks only where there are some
      {{"c.txt", "b.txt", "--by-text", "--format", "table", "--freq", "lemma+tag", "--exclude-tags", "punct", "--top", "2"},
       "== c.txt ==\n"
       "Tag    Tokens  Unknown lemmas\n"
       "$(          1               0\n"
       "$,          1               0\n"
       "$.          1               0\n"
       "ART         1               0\n"
       "NN          1               0\n"
       "PRELS       1               0\n"
       "VVFIN       1               0\n"
       "Total       7               0\n"
       "\n"
       "Markup lines (not tokens, such as <SNIP>): 0\n"
       "Types: 4 distinct lemma+tag pairs in 4 tokens (the excluded tags left out)\n"
       "Type/token ratio: 1.0000; hapax (types seen once): 4\n"
       "\n"
       "By frequency, 2 of 4 distinct:\n"
       "Lemma  Tag  Count\n"
       "Katze  NN       1\n"
       "die    ART      1\n"
       "\n"
       "== b.txt ==\n"
       "Tag    Tokens  Unknown lemmas\n"
       "NN          3               2\n"
       "PROAV       1               0\n"
       "Total       4               2\n"
       "\n"
       "Markup lines (not tokens, such as <SNIP>): 1\n"
       "Types: 3 distinct lemma+tag pairs in 4 tokens (the excluded tags left out)\n"
       "Type/token ratio: 0.7500; hapax (types seen once): 2\n"
       "\n"
       "Not in the table (the recombination writes nothing for their tokens):\n"
       "Tag    Tokens  Unknown lemmas\n"
       "PROAV       1               0\n"
       "\n"
       "By frequency, 2 of 3 distinct:\n"
       "Lemma  Tag  Count\n"
       "Katze  NN       2\n"
       "Liebe  NN       1\n"
       "\n"
       "== All lists together ==\n"
       "Tag    Tokens  Unknown lemmas\n"
       "$(          1               0\n"
       "$,          1               0\n"
       "$.          1               0\n"
       "ART         1               0\n"
       "NN          4               2\n"
       "PRELS       1               0\n"
       "PROAV       1               0\n"
       "VVFIN       1               0\n"
       "Total      11               2\n"
       "\n"
       "Markup lines (not tokens, such as <SNIP>): 1\n"
       "Types: 6 distinct lemma+tag pairs in 8 tokens (the excluded tags left out)\n"
       "Type/token ratio: 0.7500; hapax (types seen once): 5\n"
       "\n"
       "Not in the table (the recombination writes nothing for their tokens):\n"
       "Tag    Tokens  Unknown lemmas\n"
       "PROAV       1               0\n"
       "\n"
       "By frequency, 2 of 6 distinct:\n"
       "Lemma  Tag  Count\n"
       "Katze  NN       3\n"
       "Liebe  NN       1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"stats"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Outcome outcome = RunCli(words, folder.Path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out) << words[1] << " " << words.back();
  }

  const Case jsonCases[] = {
      {{"a.txt", "b.txt", "--freq", "lemma_POS", "--top", "1"}, R"({
      "lists": 2, "tokens": 8, "unknown_lemmas": 3, "markup_lines": 1,
      "tags": [{"tag": "$.", "tokens": 1, "unknown_lemmas": 0}, {"tag": "ART", "tokens": 1, "unknown_lemmas": 0},
               {"tag": "NN", "tokens": 4, "unknown_lemmas": 2}, {"tag": "PROAV", "tokens": 1, "unknown_lemmas": 0},
               {"tag": "VVFIN", "tokens": 1, "unknown_lemmas": 1}],
      "not_in_table": [{"tag": "PROAV", "tokens": 1, "unknown_lemmas": 0, "written_as": "nothing"}],
      "frequencies": {"of": "lemma_POS", "top": 1, "distinct": 6, "entries": [{"text": "Katze_NN", "count": 3}]}
    })"},
      // a list whose every token is excluded has no type/token ratio
      {{"a.txt", "c.txt", "--by-text", "--freq", "lemma+tag", "--exclude-tags", "punct,ART,VVFIN,NN", "--top", "1"}, R"({
      "lists": 2, "tokens": 11, "unknown_lemmas": 1, "markup_lines": 0,
      "tags": [{"tag": "$(", "tokens": 1, "unknown_lemmas": 0}, {"tag": "$,", "tokens": 1, "unknown_lemmas": 0},
               {"tag": "$.", "tokens": 2, "unknown_lemmas": 0}, {"tag": "ART", "tokens": 2, "unknown_lemmas": 0},
               {"tag": "NN", "tokens": 2, "unknown_lemmas": 0}, {"tag": "PRELS", "tokens": 1, "unknown_lemmas": 0},
               {"tag": "VVFIN", "tokens": 2, "unknown_lemmas": 1}],
      "not_in_table": [],
      "types": {"of": "lemma+tag", "tokens": 1, "types": 1, "hapax": 1, "ratio": 1.0},
      "frequencies": {"of": "lemma+tag", "top": 1, "distinct": 1, "entries": [{"lemma": "die", "tag": "PRELS", "count": 1}]},
      "by_text": [
        {"list": "a.txt", "tokens": 4, "unknown_lemmas": 1, "markup_lines": 0,
         "tags": [{"tag": "$.", "tokens": 1, "unknown_lemmas": 0}, {"tag": "ART", "tokens": 1, "unknown_lemmas": 0},
                  {"tag": "NN", "tokens": 1, "unknown_lemmas": 0}, {"tag": "VVFIN", "tokens": 1, "unknown_lemmas": 1}],
         "not_in_table": [],
         "types": {"of": "lemma+tag", "tokens": 0, "types": 0, "hapax": 0, "ratio": null},
         "frequencies": {"of": "lemma+tag", "top": 1, "distinct": 0, "entries": []}},
        {"list": "c.txt", "tokens": 7, "unknown_lemmas": 0, "markup_lines": 0,
         "tags": [{"tag": "$(", "tokens": 1, "unknown_lemmas": 0}, {"tag": "$,", "tokens": 1, "unknown_lemmas": 0},
                  {"tag": "$.", "tokens": 1, "unknown_lemmas": 0}, {"tag": "ART", "tokens": 1, "unknown_lemmas": 0},
                  {"tag": "NN", "tokens": 1, "unknown_lemmas": 0}, {"tag": "PRELS", "tokens": 1, "unknown_lemmas": 0},
                  {"tag": "VVFIN", "tokens": 1, "unknown_lemmas": 0}],
         "not_in_table": [],
         "types": {"of": "lemma+tag", "tokens": 1, "types": 1, "hapax": 1, "ratio": 1.0},
         "frequencies": {"of": "lemma+tag", "top": 1, "distinct": 1, "entries": [{"lemma": "die", "tag": "PRELS", "count": 1}]}}
      ]
    })"},
  };
  for (const Case& c : jsonCases) {
    std::vector<std::string> words = {"stats", "--format", "json"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Outcome json = RunCli(words, folder.Path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(c.out)) << c.words.back();
  }
}

// Markup lines the texts leave out are counted in the summary and each file's manifest
// entry; --keep-markup writes them, as they stand, where they stood.
TEST(Cli, RunCountsMarkupLinesAndKeepsThemWhenAsked) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "Hallo <Arne> wie geht es?\nSchreib an <arne@example.org> bitte.\n<SNIP>\nEnde.\n");
  struct Case {
    std::vector<std::string> flags;
    std::string summaryLine;  // empty: none about markup
    std::string textPart;
  };
  const Case cases[] = {
      {{"--all-to", "token"}, "3 markup lines left out (--keep-markup keeps them)", " Hallo wie geht es ? Schreib an bitte . Ende ."},
      {{"--all-to", "token", "--keep-markup"}, "",
       " Hallo <Arne> wie geht es ? Schreib an <arne@example.org> bitte . <SNIP> Ende ."},
      {{}, "", " <Arne> "},  // written as lemmas
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::string target = "out" + std::to_string(++run);
    std::vector<std::string> words = {"run", "src", target, "--recombine", "--tagger", LEXMORA_DEMO_TAGGER};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    const Outcome outcome = RunCli(words, folder.Path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out.find("markup") != std::string::npos, !c.summaryLine.empty()) << outcome.out;
    if (!c.summaryLine.empty()) {
      EXPECT_NE(outcome.out.find("\n" + c.summaryLine + "\n"), std::string::npos) << outcome.out;
    }
    std::string text, manifest;
    for (const auto& dated : fs::directory_iterator(folder / target)) {
      if (dated.path().filename().string().starts_with("tagged_plaintext_")) text = test::ReadBytes(dated.path() / "tf_a.txt");
      if (dated.path().filename().string().starts_with("tagged_cl_")) manifest = test::ReadBytes(dated.path() / "lexmora-run.json");
    }
    EXPECT_NE(text.find(c.textPart), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(manifest)["files"]["a.txt"]["markupLines"], 3);
  }
}

// Tags the table has no row for, through every command that writes texts: each list
// with them is named with its tags and counts; a list where more than half of the tokens
// that carry a tag have them fails, naming them, and nothing of it is written, unless
// --allow-unknown-tags. Exactly half is not more. ANSI lists go byte for byte, UTF-8
// ones through the other path; to standard output a list fails after its text is out.
TEST(Cli, TagsNotInTheTableAreToldAndAForeignListFails) {
  const std::string few = "Er\tPPER\ter\nwartet\tVVFIN\twarten\ndarauf\tPROAV\tdarauf\n.\t$.\t.\n";
  const std::string english = "The\tDT\tthe\ncat\tNN\tcat\nsleeps\tVBZ\tsleep\n";
  const std::string half = "Die\tART\tdie\nKatze\tNN\tKatze\nsleeps\tVBZ\tsleep\nwell\tRB\twell\n";
  const std::string englishUtf8 = "The\tDT\tthe\ncaf\xC3\xA9\tNN\tcaf\xC3\xA9\nsleeps\tVBZ\tsleep\n";
  const std::string refused =
      "lexmora-cli: a.txt: its tags are not the table's: DT, VBZ; a parameter file for another language?\n"
      "lexmora-cli: 1 list failed for tags not in the table; --allow-unknown-tags writes it all the same\n";
  struct Case {
    const char* what;
    std::string list;
    std::vector<std::string> words;  // a.txt is the list
    int exitCode;
    std::string err;
    const char* output;  // written, or nullptr
    std::string text;    // its start
    std::string out = "";  // standard output
  };
  const std::vector<std::string> recombine = {"recombine", "-o", "out", "a.txt"};
  const std::vector<std::string> convert = {"convert", "--format", "vrt", "-o", "out", "a.txt"};
  const Case cases[] = {
      {"recombine, few", few, recombine, 0,
       "lexmora-cli: a.txt: 1 token left out, its tag is not in the table: PROAV 1\n", "tf_a.txt", " er warten ."},
      {"recombine, most", english, recombine, 1, refused, nullptr, ""},
      {"recombine, most, UTF-8", englishUtf8, recombine, 1, refused, nullptr, ""},
      {"recombine, most, allowed", english, {"recombine", "--allow-unknown-tags", "-o", "out", "a.txt"}, 0,
       "lexmora-cli: a.txt: 2 tokens left out, their tags are not in the table: DT 1, VBZ 1\n", "tf_a.txt", " cat"},
      {"recombine, half", half, recombine, 0,
       "lexmora-cli: a.txt: 2 tokens left out, their tags are not in the table: RB 1, VBZ 1\n", "tf_a.txt", " die Katze"},
      {"recombine, quiet", few, {"recombine", "-q", "-o", "out", "a.txt", "a.txt"}, 0,
       "lexmora-cli: 2 lists: 2 tokens left out, their tags are not in the table: PROAV 2\n", "tf_a.txt", " er"},
      {"recombine to standard output, most", english, {"recombine", "-o", "-", "a.txt"}, 1, refused, nullptr, "",
       " cat"},
      {"recombine, a sentence a line", english, {"recombine", "--sentence-per-line", "-o", "out", "a.txt"}, 1, refused,
       nullptr, ""},
      {"convert, few", few, convert, 0,
       "lexmora-cli: a.txt: 1 token with a tag not in the table, written as it stands: PROAV 1\n", "a.vrt", "<text"},
      {"convert, most", english, convert, 1, refused, nullptr, ""},
      {"convert, most, one file", english, {"convert", "--format", "vrt", "--one-file", "-o", "out", "a.txt"}, 1,
       refused.substr(0, refused.find('\n') + 1), nullptr, ""},
      {"convert to standard output, most", english, {"convert", "--format", "vrt", "--one-file", "-o", "-", "a.txt"}, 1,
       refused.substr(0, refused.find('\n') + 1) +
           "lexmora-cli: standard output holds the text of a.txt all the same (written before its tags were "
           "counted); the texts after it are not written\n",
       nullptr, "", "<text id=\"a\" file=\"a.txt\">\n<s>\nThe\tDT\tthe\ncat\tNN\tcat\nsleeps\tVBZ\tsleep\n</s>\n</text>\n"},
      {"convert, most, allowed", english, {"convert", "--format", "conllu", "--allow-unknown-tags", "-o", "out", "a.txt"},
       0, "lexmora-cli: a.txt: 2 tokens with tags not in the table, written as they stand: DT 1, VBZ 1\n", "a.conllu",
       "# newdoc"},
  };
  for (const Case& c : cases) {
    test::TempFolder folder;
    test::WriteBytes(folder / "a.txt", c.list);
    const Outcome outcome = RunCli(c.words, folder.Path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.what << ": " << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with(c.err)) << c.what << ": " << outcome.err;
    if (!c.out.empty()) {
      EXPECT_EQ(outcome.out, c.out) << c.what;
    }
    std::vector<std::string> written;
    if (fs::exists(folder / "out")) {
      for (const auto& entry : fs::directory_iterator(folder / "out")) written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, c.output ? std::vector<std::string>{c.output} : std::vector<std::string>{}) << c.what;
    if (c.output) {
      EXPECT_TRUE(test::ReadBytes(folder / "out" / c.output).starts_with(c.text)) << c.what;
    }
  }
}

// A run of a tagger whose parameter file is for another language: the file whose tags
// are mostly not the table's fails (exit 1, its manifest entry "failed" with the reason,
// no text), the German one's text leaves out the tags the table lacks and says so;
// --allow-unknown-tags writes both.
TEST(Cli, RunOfAnotherLanguagesParameterFile) {
  test::TempFolder folder;
  fs::copy(fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path(), folder / "TT", fs::copy_options::recursive);
  test::WriteBytes(folder / "TT" / "lib" / "german.par",
                   "The\tDT\tthe\nthe\tDT\tthe\ncat\tNN\tcat\nsleeps\tVBZ\tsleep\non\tIN\ton\nmat\tNN\tmat\nwartet\tVVFIN\twarten\n"
                   "darauf\tPROAV\tdarauf\nEr\tPPER\ter\n");
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "The cat sleeps on the mat.\n");
  test::WriteBytes(folder / "src" / "b.txt", "Er wartet darauf.\n");
  struct Case {
    bool allow;
    int exitCode;
    std::string err;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {false, 1,
       "lexmora-cli: a.txt: its tags are not the table's: DT, IN, VBZ; a parameter file for another language?\n"
       "lexmora-cli: b.txt: 1 token left out, its tag is not in the table: PROAV 1\n"
       "lexmora-cli: 1 list failed for tags not in the table; --allow-unknown-tags writes it all the same\n",
       {"tf_b.txt"}},
      {true, 0,
       "lexmora-cli: a.txt: 4 tokens left out, their tags are not in the table: DT 2, IN 1, VBZ 1\n"
       "lexmora-cli: b.txt: 1 token left out, its tag is not in the table: PROAV 1\n",
       {"tf_a.txt", "tf_b.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"run", "src", c.allow ? "allowed" : "out", "--recombine", "--stamp", "S",
                                      "--tagger", (folder / "TT" / "bin" / "tree-tagger").string()};
    if (c.allow) words.push_back("--allow-unknown-tags");
    const Outcome outcome = RunCli(words, folder.Path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    const fs::path target = folder / (c.allow ? "allowed" : "out");
    std::vector<std::string> texts;
    for (const auto& entry : fs::directory_iterator(target / "tagged_plaintext_S")) {
      if (!entry.path().filename().string().starts_with(".")) texts.push_back(entry.path().filename().string());
    }
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(test::ReadBytes(target / "tagged_plaintext_S" / "tf_b.txt"), " er warten .");
    const auto manifest = nlohmann::json::parse(test::ReadBytes(target / "tagged_cl_S" / "lexmora-run.json"));
    EXPECT_EQ(manifest["files"]["a.txt"]["status"], c.allow ? "tagged" : "failed");
    if (!c.allow) {
      EXPECT_EQ(manifest["files"]["a.txt"]["reason"],
                "its tags are not the table's: DT, IN, VBZ; a parameter file for another language?");
    }
  }
  // A corpus whose first five lists all fail so stops, as the rest would fail too.
  fs::create_directories(folder / "english");
  for (int i = 0; i < 8; ++i) test::WriteBytes(folder / "english" / (std::to_string(i) + ".txt"), "The cat sleeps on the mat.\n");
  const Outcome stopped = RunCli({"run", "english", "stopped", "--recombine", "--jobs", "1", "--tagger",
                                  (folder / "TT" / "bin" / "tree-tagger").string()}, folder.Path());
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_NE(stopped.err.find("lexmora-cli: The first 5 lists all failed for their tags, which are not the table's: "
                             "the run stops, as the others would too. Check the tagger's parameter file.\n"),
            std::string::npos) << stopped.err;
  EXPECT_EQ(stopped.err.find("7.txt"), std::string::npos) << stopped.err;
}

// --keep-paragraphs: paragraphs parted by empty lines (of blanks too) become lines of the
// text, parted by an empty line a line a sentence, alike in calls of a text and of three;
// the list holds the mark, which is no markup. Without it the text is one line, as it
// always was. recombine does the same with the option, --from-run when the run did.
TEST(Cli, RunKeepsParagraphsWhenAsked) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "\r\nDie Katzen schliefen.\r\n \t\r\n\r\nIm Garten spielen die Kinder.\r\n\r\n");
  test::WriteBytes(folder / "src" / "b.txt", "Die Katzen.\n\nDie Kinder.\n");
  test::WriteBytes(folder / "src" / "c.txt", "Im Garten.");
  struct Case {
    std::vector<std::string> flags;
    std::string text;  // of a.txt
  };
  const std::string paragraphs = " die Katze schlafen .\nin Garten spielen die Kind .";
  const Case cases[] = {
      {{}, " die Katze schlafen . in Garten spielen die Kind ."},
      {{"--keep-paragraphs"}, paragraphs},
      {{"--keep-paragraphs", "--files-per-call", "3"}, paragraphs},
      {{"--keep-paragraphs", "--sentence-per-line"}, "die Katze schlafen .\n\nin Garten spielen die Kind .\n"},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::string target = "out" + std::to_string(++run);
    const bool kept = !c.flags.empty();
    std::vector<std::string> words = {"run", "src", target, "--recombine", "--stamp", "S", "--tagger", LEXMORA_DEMO_TAGGER};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    const Outcome outcome = RunCli(words, folder.Path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const fs::path lists = folder / target / "tagged_cl_S";
    EXPECT_EQ(test::ReadBytes(folder / target / "tagged_plaintext_S" / "tf_a.txt"), c.text) << target;
    EXPECT_EQ(test::ReadBytes(lists / "a.txt").find("\n<lexmora-paragraph/>\n") != std::string::npos, kept) << target;
    const nlohmann::json manifest = nlohmann::json::parse(test::ReadBytes(lists / "lexmora-run.json"));
    EXPECT_EQ(manifest["options"].contains("keepParagraphs"), kept) << target;
    EXPECT_EQ(manifest["files"]["a.txt"]["markupLines"], 0) << target;
    // The run's lists again: --from-run as the run did, and a list with the option.
    std::vector<std::string> again = {"recombine", "--from-run", lists.string(), "-o", target + "-again", "-q"};
    if (std::find(c.flags.begin(), c.flags.end(), "--sentence-per-line") != c.flags.end()) {
      again.push_back("--sentence-per-line");
    }
    ASSERT_EQ(RunCli(again, folder.Path()).exitCode, 0) << target;
    EXPECT_EQ(test::ReadBytes(folder / (target + "-again") / "tf_a.txt"), c.text) << target;
  }
  ASSERT_EQ(RunCli({"recombine", "--keep-paragraphs", "-o", "listed", "out2/tagged_cl_S/a.txt"}, folder.Path()).exitCode, 0);
  EXPECT_EQ(test::ReadBytes(folder / "listed" / "tf_a.txt"), paragraphs);
}

// --files-from takes the names a file gives, relative to SOURCE, once each; any name it
// cannot take refuses the run before anything is written, naming the line. Without it a
// run names the folders of SOURCE with texts that it did not read.
TEST(Cli, RunTakesTheFilesAListNames) {
  test::TempFolder folder;
  fs::create_directories(folder / "src" / "sub");
  fs::create_directories(folder / "src" / "leer");
  fs::create_directories(folder / "src" / "ordner.txt");
  for (const char* name : {"a.txt", "b -n.txt", "c.txt", "sub/d.txt"}) test::WriteBytes(folder / "src" / name, "Ein Text.");
  test::WriteBytes(folder / "src" / "e.md", "Ein Text.");
  test::WriteBytes(folder / "good", "\xEF\xBB\xBF" "b -n.txt\r\n\n   \n./a.txt\na.txt\n");
  const Outcome taken = RunCli({"run", "src", "out", "--tagger", LEXMORA_DEMO_TAGGER, "--files-from", "good", "-v"},
                               folder.Path());
  ASSERT_EQ(taken.exitCode, 0) << taken.err;
  EXPECT_EQ(std::count(taken.out.begin(), taken.out.end(), '\n'), 4) << taken.out;  // two tagged, summary
  EXPECT_NE(taken.out.find("tagged " + (folder / "out").string()), std::string::npos);
  EXPECT_EQ(taken.out.find("c.txt"), std::string::npos) << taken.out;

  struct Case {
    std::string list;
    std::string message;
  };
  const Case cases[] = {
      {"a.txt\n../src/a.txt\n", "bad, line 2: \"../src/a.txt\" leaves SOURCE (names are relative to it)"},
      {(folder / "src" / "a.txt").string(), "bad, line 1: \"" + (folder / "src" / "a.txt").string() + "\" leaves SOURCE (names are relative to it)"},
      {"sub/d.txt", "bad, line 1: \"sub/d.txt\" is in a subfolder of SOURCE, which a run reads only with --recursive"},
      {"e.md", "bad, line 1: \"e.md\" is not a *.txt file"},
      {"leer", "bad, line 1: \"leer\" is not a *.txt file"},
      {"ordner.txt", "bad, line 1: \"ordner.txt\" is not a file"},
      {"\nfehlt.txt", "bad, line 2: \"fehlt.txt\" does not exist in SOURCE"},
      {"a.txt ", "bad, line 1: \"a.txt \" is not a *.txt file"},
      {"a\x1B[2J.txt", "bad, line 1: \"a\\x1B[2J.txt\" does not exist in SOURCE"},
      {"\n \n", "--files-from bad: names no file"},
  };
  for (const Case& c : cases) {
    test::WriteBytes(folder / "bad", c.list);
    const Outcome refused = RunCli({"run", "src", "none", "--tagger", LEXMORA_DEMO_TAGGER, "--files-from", "bad"}, folder.Path());
    EXPECT_EQ(refused.exitCode, 2) << c.message;
    EXPECT_EQ(FirstLine(refused.err), "lexmora-cli: " + c.message);
    EXPECT_FALSE(fs::exists(folder / "none")) << c.message;
  }
  // A folder on the way that is a link out of SOURCE, which --recursive does not enter.
  fs::create_directories(folder / "outside");
  test::WriteBytes(folder / "outside" / "x.txt", "Nicht lesen.");
  fs::create_directory_symlink(folder / "outside", folder / "src" / "aus");
  test::WriteBytes(folder / "bad", "aus/x.txt\n");
  const Outcome linked =
      RunCli({"run", "src", "none", "--recursive", "--tagger", LEXMORA_DEMO_TAGGER, "--files-from", "bad"}, folder.Path());
  EXPECT_EQ(linked.exitCode, 2);
  EXPECT_EQ(FirstLine(linked.err),
            "lexmora-cli: bad, line 1: \"aus/x.txt\" lies in a folder that is a link, which may leave SOURCE");
  EXPECT_FALSE(fs::exists(folder / "none"));
  fs::remove(folder / "src" / "aus");
  const Outcome missing = RunCli({"run", "src", "none", "--tagger", LEXMORA_DEMO_TAGGER, "--files-from", "nolist"}, folder.Path());
  EXPECT_EQ(FirstLine(missing.err), "lexmora-cli: --files-from nolist: no such file");

  // TARGET inside SOURCE holds texts too, but is not counted: "leer" has none.
  const Outcome whole = RunCli({"run", "src", "src/out", "--tagger", LEXMORA_DEMO_TAGGER}, folder.Path());
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_NE(whole.out.find("\n1 folder of SOURCE with *.txt files not read (--recursive reads them)\n"),
            std::string::npos) << whole.out;
}

// The frequency list counts lemmas as the recombination writes them, under the table's
// options, without the tags --exclude-tags names (a tag with a comma written with one
// more before the next); markup lines are no tokens.
TEST(Cli, StatsFrequenciesFollowTheTableOptions) {
  test::TempFolder folder;
  test::WriteBytes(folder / "m.txt",
                   "<Arne>\nHallo\tITJ\thallo\n12\tCARD\t@card@\n,\t$,\t,\nWeiden\tNN\tWeide|Weiden\n"
                   "Xyz\tNN\t<unknown>\n.\t$.\t.\n<SNIP>\n(\t$(\t(\n<arne@example.org>\n");
  struct Case {
    std::vector<std::string> words;
    std::string frequencies;  // the texts of the frequency rows, each followed by "|"
  };
  const Case cases[] = {
      {{"--freq", "lemma"}, "(|,|.|12|Weide\xC2\xB5Weiden|Xyz|hallo|"},
      {{"--freq", "lemma", "--no-token-for-unknown", "--no-conserve-numbers", "--no-micro-for-bar"},
       "(|,|.|<unknown>|@card@|Weide|Weiden|hallo|"},
      {{"--freq", "lemma", "--exclude-tags", "$.,$,,$("}, "12|Weide\xC2\xB5Weiden|Xyz|hallo|"},
      {{"--freq", "lemma", "--exclude-tags", "$.", "--exclude-tags", "$,", "--exclude-tags=$("},
       "12|Weide\xC2\xB5Weiden|Xyz|hallo|"},
      // "punct" is the three punctuation tags, alone or among others
      {{"--freq", "lemma", "--exclude-tags", "punct"}, "12|Weide\xC2\xB5Weiden|Xyz|hallo|"},
      {{"--freq", "token", "--exclude-tags", "CARD,punct,ITJ"}, "Weiden|Xyz|"},
      {{"--freq", "lemma_POS", "--exclude-tags", "NN,ITJ,CARD,$("}, ",_$,|._$.|"},
      {{"--freq", "token", "--exclude-tags", "$,"}, "(|.|12|Hallo|Weiden|Xyz|"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"stats", "m.txt", "--top", "0", "--format", "tsv"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Outcome outcome = RunCli(words, folder.Path());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("\nmarkup_lines\t\t3\t\n"), std::string::npos) << outcome.out;
    std::string frequencies;
    std::istringstream lines(outcome.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with(c.words[1] + "\t")) continue;
      const std::size_t text = c.words[1].size() + 1;
      frequencies += line.substr(text, line.find('\t', text) - text) + "|";
    }
    EXPECT_EQ(frequencies, c.frequencies) << c.words.back();
  }
}

// A recursive run's lists lie in subfolders of its list folder: --from-run (the folder or
// its manifest) and the folder with --recursive count them all, as naming each list does;
// the folder alone counts only the lists in it. --from-run names them below the run's
// list folder, a folder by the folder and the name below it.
TEST(Cli, StatsCountsAWholeRun) {
  test::TempFolder folder;
  fs::create_directories(folder / "src" / "briefe" / "1901");
  test::WriteBytes(folder / "src" / "a.txt", "Die Katzen schliefen. Der Hund bellt.\n");
  test::WriteBytes(folder / "src" / "briefe" / "b.txt", "Im Garten spielen die Kinder.\n");
  test::WriteBytes(folder / "src" / "briefe" / "1901" / "c.txt", "Die Kinder schliefen im Garten.\n");
  ASSERT_EQ(RunCli({"run", "src", "out", "--recursive", "--stamp", "S", "--tagger", LEXMORA_DEMO_TAGGER}, folder.Path())
                .exitCode, 0);
  const std::string lists = "out/tagged_cl_S";
  const std::vector<std::string> counting = {"stats", "--format", "json", "--by-text", "--freq", "lemma", "--top", "0"};
  const auto count = [&](std::vector<std::string> words) {
    words.insert(words.begin(), counting.begin(), counting.end());
    const Outcome outcome = RunCli(words, folder.Path());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    return outcome.exitCode == 0 ? nlohmann::json::parse(outcome.out) : nlohmann::json();
  };
  // The lists' names apart from the counts.
  const auto names = [](nlohmann::json& json) {
    std::vector<std::string> listed;
    for (nlohmann::json& text : json["by_text"]) {
      listed.push_back(text["list"]);
      text.erase("list");
    }
    return listed;
  };
  nlohmann::json each = count({lists + "/a.txt", lists + "/briefe/1901/c.txt", lists + "/briefe/b.txt"});
  names(each);
  ASSERT_EQ(each["lists"], 3);
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"--from-run", lists}, {"a.txt", "briefe/1901/c.txt", "briefe/b.txt"}},
      {{"--from-run", lists + "/lexmora-run.json"}, {"a.txt", "briefe/1901/c.txt", "briefe/b.txt"}},
      {{lists, "--recursive"}, {lists + "/a.txt", lists + "/briefe/1901/c.txt", lists + "/briefe/b.txt"}},
      {{lists + "/", "--recursive"}, {lists + "/a.txt", lists + "/briefe/1901/c.txt", lists + "/briefe/b.txt"}},
  };
  for (const Case& c : cases) {
    nlohmann::json json = count(c.words);
    EXPECT_EQ(names(json), c.names) << c.words[0];
    EXPECT_EQ(json, each) << c.words[0];
  }
  nlohmann::json flat = count({lists});
  EXPECT_EQ(names(flat), std::vector<std::string>{lists + "/a.txt"});
  EXPECT_EQ(flat["by_text"][0], each["by_text"][0]);

  // A run that deleted its lists kept only its manifest.
  fs::remove(folder / lists / "briefe" / "b.txt");
  const Outcome gone = RunCli({"stats", "--from-run", lists}, folder.Path());
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(FirstLine(gone.err), "lexmora-cli: 1 of the run's 3 lists are no longer there (deleted by --delete-lists?), " +
                                     (folder / lists / "briefe" / "b.txt").string() + " the first");
  EXPECT_EQ(gone.out, "");
}

// A wrong command line or a missing list gives 2, a list that cannot be read 1; neither
// prints a count.
TEST(Cli, StatsRefusesWithoutCounting) {
  test::TempFolder folder;
  WriteStatsLists(folder.Path());
  fs::create_directories(folder / "empty");
  fs::create_directories(folder / "deep" / "sub");
  test::WriteBytes(folder / "deep" / "sub" / "a.txt", "Die\tART\tdie\n");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"missing.txt", "a.txt"}, 2, "lexmora-cli: no such file: missing.txt"},
      {{"a.txt", "/dev/null"}, 2, "lexmora-cli: not a file: /dev/null"},
      {{"a.txt", "empty"}, 2,
       "lexmora-cli: no *.txt list in empty (a run's lists are in its tagged_cl_ folder: --from-run FOLDER reads them)"},
      {{"a.txt", "deep"}, 2, "lexmora-cli: no *.txt list in deep (its subfolders have some: --recursive reads them)"},
      {{"a.txt", "--from-run", "deep"}, 2, "lexmora-cli: --from-run takes the run's lists: give no LIST"},
      {{"--from-run", "deep"}, 2, "lexmora-cli: --from-run: no run manifest in deep/lexmora-run.json"},
      {{"--from-run", "deep", "--recursive"}, 2, "lexmora-cli: --from-run excludes --recursive"},
      {{}, 2, "lexmora-cli: LIST is required"},
      {{"a.txt", "--top", "3"}, 2, "lexmora-cli: --top requires --freq"},
      {{"a.txt", "--freq", "lemma", "--top", "1.5"}, 2,
       "lexmora-cli: --top: '1.5' is not a whole number from 0 to 2147483647"},
      {{"a.txt", "--freq", "lemma", "--top", "-1"}, 2,
       "lexmora-cli: --top: '-1' is not a whole number from 0 to 2147483647"},
      {{"a.txt", "--freq", "Lemma"}, 2, "lexmora-cli: --freq: Lemma not in {token,lemma,lemma_POS,lemma+tag}"},
      {{"a.txt", "--freq", "lemma_tag", "--by-text"}, 2,
       "lexmora-cli: --freq: lemma_tag not in {token,lemma,lemma_POS,lemma+tag}"},
      {{"a.txt", "--format", "xml"}, 2, "lexmora-cli: --format: xml not in {table,tsv,json}"},
      {{"a.txt", "--uncheck", "PROAV"}, 2, "lexmora-cli: unknown tag 'PROAV': it is not in the table"},
      {{"a.txt", "--exclude-tags", "NN"}, 2, "lexmora-cli: --exclude-tags requires --freq"},
      {{"a.txt", "--freq", "lemma", "--exclude-tags", ",NN"}, 2,
       "lexmora-cli: --exclude-tags ,NN: a tag cannot begin with a comma"},
      {{"a.txt", "--freq", "lemma", "--exclude-tags", ","}, 2,
       "lexmora-cli: --exclude-tags ,: a tag cannot begin with a comma"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"stats"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const Outcome outcome = RunCli(words, folder.Path());
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.firstLine;
    EXPECT_EQ(FirstLine(outcome.err), c.firstLine);
    EXPECT_EQ(outcome.out, "") << c.firstLine;
  }

  // Root reads any file, so the unreadable list is tried as another user.
  fs::permissions(folder / "b.txt", fs::perms::none);
  const std::string user = geteuid() == 0 ? "runuser -u nobody -- " : "";
  const int status = std::system((user + LEXMORA_CLI + " stats " + (folder / "a.txt").string() + " " +
                                  (folder / "b.txt").string() + " > " + (folder / "unread.out").string() + " 2>/dev/null")
                                     .c_str());
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(test::ReadBytes(folder / "unread.out"), "");
}

// Without --jobs a run starts as many taggers as this process may keep processors busy:
// a CPU affinity (taskset, a batch system's binding), a control group's CPU quota and
// the batch system's count for the task each make it fewer.
TEST(Cli, DefaultJobsAreTheProcessorsTheRunMayUse) {
  test::TempFolder folder;
  fs::create_directories(folder / "src");
  test::WriteBytes(folder / "src" / "a.txt", "Die Katze.");
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  // A group with a quota of one processor, where this system lets one be made: a child of
  // this process's own v1 cpu group, or of its v2 group.
  fs::path group;
  const std::string membership = test::ReadBytes("/proc/self/cgroup");
  std::istringstream lines(membership);
  for (std::string line; std::getline(lines, line) && group.empty();) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const fs::path own = fs::path(line.substr(second + 1)).relative_path();
    std::error_code ec;
    if (controllers == "cpu" || controllers.starts_with("cpu,")) {
      const fs::path made = fs::path("/sys/fs/cgroup") / controllers / own / ("lexmora-test-" + std::to_string(getpid()));
      if (fs::create_directory(made, ec)) {
        test::WriteBytes(made / "cpu.cfs_period_us", "100000");
        test::WriteBytes(made / "cpu.cfs_quota_us", "100000");
        group = made;
      }
    } else if (controllers.empty() && fs::exists("/sys/fs/cgroup/cgroup.controllers")) {
      const fs::path made = fs::path("/sys/fs/cgroup") / own / ("lexmora-test-" + std::to_string(getpid()));
      if (fs::create_directory(made, ec)) {
        test::WriteBytes(made / "cpu.max", "100000 100000");
        group = made;
      }
    }
    if (!group.empty() && test::ReadBytes(group / (controllers.empty() ? "cpu.max" : "cpu.cfs_quota_us")).find("100000") ==
                              std::string::npos) {
      fs::remove(group, ec);
      group.clear();
    }
  }
  struct Case {
    std::string what;
    std::string before;  // the shell's words before lexmora-cli
    int jobs;
  };
  std::vector<Case> cases = {
      {"nothing asked", "", std::min(CPU_COUNT(&allowed), 256)},
      {"SLURM_CPUS_PER_TASK=1", "SLURM_CPUS_PER_TASK=1 exec", 1},
      {"SLURM_CPUS_PER_TASK beyond the affinity", "SLURM_CPUS_PER_TASK=4096 exec", std::min(CPU_COUNT(&allowed), 256)},
  };
  if (std::system("taskset -c 0 true >/dev/null 2>&1") == 0) cases.push_back({"taskset -c 0", "exec taskset -c 0", 1});
  if (!group.empty()) cases.push_back({"a cgroup quota", "echo $$ > " + (group / "cgroup.procs").string() + " && exec", 1});
  // With no quota on this process's own groups the nothing-asked case holds as written.
  bool quotaAbove = false;
  for (const char* file : {"/sys/fs/cgroup/cpu.max", "/sys/fs/cgroup/cpu/cpu.cfs_quota_us"}) {
    const std::string quota = test::ReadBytes(file);
    quotaAbove = quotaAbove || (!quota.empty() && !quota.starts_with("max") && !quota.starts_with("-1"));
  }
  for (const Case& c : cases) {
    if (quotaAbove && c.jobs != 1) continue;
    const fs::path target = folder / "out";
    fs::remove_all(target);
    const std::string command = c.before + " " + LEXMORA_CLI + " run " + (folder / "src").string() + " " + target.string() +
                                " --stamp S -q --tagger " LEXMORA_DEMO_TAGGER;
    ASSERT_EQ(std::system(("sh -c '" + command + "' >/dev/null 2>&1").c_str()), 0) << c.what;
    const auto manifest = nlohmann::json::parse(test::ReadBytes(target / "tagged_cl_S" / "lexmora-run.json"));
    EXPECT_EQ(manifest["jobs"], c.jobs) << c.what;
  }
  if (!group.empty()) {
    // The kernel lets a group go only once its last process is wholly gone, which may be a
    // moment after the shell that waited for it returned.
    std::error_code ec;
    for (int tries = 0; tries < 500 && !fs::remove(group, ec) && ec; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(fs::exists(group)) << group << ": " << ec.message();
  }
  if (group.empty()) std::printf("no cgroup could be made here: the quota was not tried on a real one\n");
}

// Help as a person reads it: no words of the option parser's own, the option's text on its
// line, and "lexmora-cli help COMMAND" as "COMMAND --help".
TEST(Cli, HelpHasNoWordsOfTheOptionParser) {
  test::TempFolder folder;
  const std::vector<std::vector<std::string>> commands = {
      {}, {"run"}, {"recombine"}, {"preview"}, {"stats"}, {"convert"}, {"check"}, {"merge-reports"},
      {"profile"}, {"profile", "show"}, {"profile", "write"}, {"settings"}, {"settings", "show"}, {"settings", "set-tagger"}};
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> words = command;
    words.push_back("--help");
    const Outcome asked = RunCli(words, folder.Path());
    std::string named;
    for (const std::string& word : command) named += " " + word;
    EXPECT_EQ(asked.exitCode, 0) << named;
    for (const char* leftover : {":{", "Needs:", "Excludes:", "K/N:"}) {
      EXPECT_EQ(asked.out.find(leftover), std::string::npos) << named << " shows " << leftover << "\n" << asked.out;
    }
    std::istringstream lines(asked.out);
    for (std::string line; std::getline(lines, line);) {
      // An option's line ends with its name only when its text was pushed onto the next.
      if (line.starts_with("  -")) {
        EXPECT_NE(line.find("  ", 3), std::string::npos) << named << ": " << line;
      }
    }
    words = {"help"};
    words.insert(words.end(), command.begin(), command.end());
    const Outcome helped = RunCli(words, folder.Path());
    EXPECT_EQ(helped.exitCode, 0) << named;
    EXPECT_EQ(helped.out, asked.out) << named;
  }
}

// Progress where stderr is no terminal (a batch system's log): a line every 30 seconds with
// the counts and the time left, reckoned from the files tagged now; files an earlier run
// tagged took none of it.
TEST(Cli, ProgressLinesGoToAPipeEveryThirtySeconds) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::FILE* pipeEnd = fdopen(ends[1], "w");
  using Clock = cli::ProgressBar::Clock;
  const Clock::time_point start{};
  {
    cli::ProgressBar progress("tagging", 100, pipeEnd, false, start);
    for (std::size_t done = 1; done <= 90; ++done) progress.Update(done, true, start);  // resumed: 90 done before
    for (std::size_t done = 91; done < 100; ++done) {
      progress.Update(done, false, start + std::chrono::seconds(10 * (done - 90)));  // then 10 s a file
    }
    progress.Update(100, false, start + std::chrono::seconds(100));
  }
  std::fclose(pipeEnd);
  std::string lines;
  char buffer[512];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) lines.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  EXPECT_EQ(lines,
            "lexmora-cli: tagging 93/100  0.1 files/s  1 min 10 s left\n"
            "lexmora-cli: tagging 96/100  0.1 files/s  40 s left\n"
            "lexmora-cli: tagging 99/100  0.1 files/s  10 s left\n");
}

}  // namespace
}  // namespace lexmora
