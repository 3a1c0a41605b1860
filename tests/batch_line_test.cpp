// The POSIX batch layer's own runs: which lines it starts itself and how it splits them,
// and that such a line does what /bin/sh does with the same line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "platform/posix/batch_file.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The line of a batch whose first lines set TAGDIR (with a blank) and whose arguments
// are three hostile file names.
constexpr const char* kThirdName = "it's $(touch pwned) `id` \"q\" '";
std::optional<BatchLine> Expanded(const std::string& line) {
  BatchInterpreter interpreter({"in file", "out|x;y>\"z", kThirdName});
  interpreter.Interpret("set TAGDIR=/opt/T T");
  return interpreter.Interpret(line);
}

TEST(BatchLine, PlainFormsAreSplitAsTheShellSplitsThem) {
  using Words = std::vector<std::vector<std::string>>;
  struct Case {
    std::string line;
    Words commands;
    std::optional<std::string> input, output;
  };
  const Case cases[] = {
      {"perl \"%TAGDIR%/cmd/tok.pl\" -a %1 | \"%TAGDIR%/bin/tagger\" -token > %2",
       {{"perl", "/opt/T T/cmd/tok.pl", "-a", "in file"}, {"/opt/T T/bin/tagger", "-token"}},
       std::nullopt,
       "out|x;y>\"z"},
      {"prog<%1>%2", {{"prog"}}, "in file", "out|x;y>\"z"},
      {"prog \"\" %~1 a\"b c\"d --opt=x 20 > out", {{"prog", "", "in file", "ab cd", "--opt=x", "20"}}, std::nullopt, "out"},
      {"a | b | c", {{"a"}, {"b"}, {"c"}}, std::nullopt, std::nullopt},
      {"\"prog\" %%1", {{"prog", "%1"}}, std::nullopt, std::nullopt},
      // Single quotes as the shell has them: one word, values without their grouping quotes.
      {"prog '%~1' '%1' x'%~3'y '%TAGDIR%/a b' 'a\"b' \"it's\" '' '<|>'",
       {{"prog", "in file", "in file", std::string("x") + kThirdName + "y", "/opt/T T/a b", "a\"b", "it's", "", "<|>"}},
       std::nullopt,
       std::nullopt},
      {"prog '%3' > '%~2'", {{"prog", kThirdName}}, std::nullopt, "out|x;y>\"z"},
  };
  for (const Case& c : cases) {
    const std::optional<PlainCommand> plain = PlainCommandOf(*Expanded(c.line));
    ASSERT_TRUE(plain) << c.line;
    EXPECT_EQ(plain->commands, c.commands) << c.line;
    EXPECT_EQ(plain->input, c.input) << c.line;
    EXPECT_EQ(plain->output, c.output) << c.line;
  }
}

TEST(BatchLine, LinesThatNeedTheShellAreLeftToIt) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"prog 2> err", "a descriptor's redirection"},
      {"prog >> out", "appending"},
      {"prog > a > b", "two outputs"},
      {"prog >", "a redirection without file"},
      {"prog > \"\"", "an empty file name"},
      {"a | b < in", "input to a later command"},
      {"a > out | b", "output of an earlier command"},
      {"a || b", "or"},
      {"a | | b", "an empty command"},
      {"| b", "an empty command"},
      {"a |", "an empty command"},
      {"prog & other", "background"},
      {"prog ; other", "a list"},
      {"prog $HOME", "an expansion"},
      {"prog \"$HOME\"", "an expansion in quotes"},
      {"prog \"`id`\"", "a command substitution in quotes"},
      {"prog *.txt", "a pattern"},
      {"prog ~/x", "a home folder"},
      {"prog # note", "a comment"},
      {"(prog)", "a subshell"},
      {"prog \\x", "an escape"},
      {"X=1 prog", "an assignment"},
      {"echo %1 > %2", "a built-in command"},
      {"\"cd\" x", "a built-in command in quotes"},
      {"if true", "a reserved word"},
      {"prog 'open", "a single quote left open"},
      {"'echo' x", "a built-in command in single quotes"},
  };
  for (const auto& c : cases) EXPECT_FALSE(PlainCommandOf(*Expanded(c.line))) << c.line << ": " << c.why;
}

TEST(BatchLine, PlainLinesRunWithoutAShell) {
  // The program names its parent: this test itself when the batch layer started it.
  const struct {
    const char* line;
    bool byShell;
  } cases[] = {
      {"./parent > %2", false},
      {"cat %1 | ./parent > %2", false},
      {"./parent > %2 #", true},
      {"./parent-without-start-line > %2", true},
  };
  const std::string us = ReadBytes("/proc/self/comm");
  for (const auto& c : cases) {
    TempFolder folder;
    WriteBytes(folder / "parent", "#!/bin/sh\ncat /proc/$PPID/comm\n");
    WriteBytes(folder / "parent-without-start-line", "cat /proc/$PPID/comm\n");
    for (const char* program : {"parent", "parent-without-start-line"}) chmod((folder / program).c_str(), 0755);
    WriteBytes(folder / "in", "");
    WriteBytes(folder / "Pellwick.bat", std::string("@echo off\r\n") + c.line + "\r\n");
    RunAndWatch(folder / "Pellwick.bat", "in", "out");
    EXPECT_EQ(ReadBytes(folder / "out"), c.byShell ? "sh\n" : us) << c.line;
  }
}

// Values between single quotes of a line stay one word of data, whether we start the
// program or /bin/sh runs the line (a comment after it): each file is copied whole to
// its twin, and no name's "'", "$(...)" or "`...`" becomes shell text.
TEST(BatchLine, SingleQuotedValuesStayOneWordOfData) {
  const char* const lines[] = {
      "cat '%~1' > '%~2'",
      "cat '%1' > %2",
      "set IN=%1\r\ncat '%IN%' > \"%~2\"",
      "cat ''%~1'' > '%~2'",
  };
  const std::string names[] = {"it's", "a'$(touch pwned)'b", "$(touch pwned)", "`touch pwned`",
                               "q\"uote's", "back\\slash'", "two  blanks"};
  for (const char* line : lines) {
    for (const char* lastLineEnd : {"", " #"}) {
      for (const std::string& name : names) {
        TempFolder folder;
        const fs::path in = folder / ("in " + name), out = folder / ("out " + name);
        WriteBytes(in, "text of " + name + "\n");
        WriteBytes(folder / "Pellwick.bat", std::string("@echo off\r\n") + line + lastLineEnd + "\r\n");
        const ProgramOutcome run = RunAndWatch(folder / "Pellwick.bat", in.string(), out.string());
        EXPECT_EQ(run.exitCode, 0) << line << lastLineEnd << " " << name << ": " << run.errorOutput;
        EXPECT_EQ(ReadBytes(out), "text of " + name + "\n") << line << lastLineEnd << " " << name;
        EXPECT_FALSE(fs::exists(folder / "pwned")) << line << lastLineEnd << " " << name;
      }
    }
  }
}

// Each batch run as it is and with a comment after its last line, which hands that line
// to /bin/sh, in two folders holding the same files: the same status, error output and
// output file. The plain run is given its folder as a relative path.
TEST(BatchLine, PlainLinesDoWhatTheShellDoes) {
  struct Case {
    std::string lines;
    bool sameWords = true;  // false: the same status, our own words for a start that failed
  };
  const Case cases[] = {
      {"cat %1 | tr a-z A-Z | sort -r > %2"},
      {"cat < %1 > %2"},
      {"wc -c < %1 > %2"},
      {"cat %1 no-such-file > %2"},
      {"cat %1 | /bin/false > %2"},
      {"\"/usr/bin/head\" -c 3 %1 > \"%~2\""},
      {"./tool %1 > %2"},
      {"./tool-without-start-line %1 > %2"},
      {"./tool-of-a-missing-interpreter %1 > %2"},
      {"./not-executable %1 > %2"},
      {"./fifo %1 > %2"},
      {"./crash > %2"},
      {"./not-a-program > %2", false},
      {"no-such-program %1 > %2"},
      {"set PATH=stale:bin:/usr/bin:/bin\r\ntool %1 > %2"},
      {"set A-B=1\r\nset C=2\r\nenv > %2"},
      {"cat %1 > no-such-folder/out"},
      {"cat < /dev/stdin > %2"},
      {"./tool %1 > /dev/stderr"},
      {"./tool %1 > fifo"},
  };
  for (const Case& c : cases) {
    TempFolder ours, shells;
    for (const TempFolder* folder : {&ours, &shells}) {
      fs::create_directories(*folder / "stale");
      fs::create_directories(*folder / "bin");
      const std::pair<const char*, const char*> programs[] = {
          {"tool", "#!/bin/sh\ncat \"$1\"; echo done >&2; exit 4\n"},
          {"bin/tool", "#!/bin/sh\ncat \"$1\"; echo done >&2; exit 4\n"},
          {"tool-without-start-line", "cat \"$1\"\n"},
          {"tool-of-a-missing-interpreter", "#!/no/such/interpreter\n"},
          {"stale/tool", "#!/no/such/interpreter\n"},
          {"crash", "#!/bin/sh\nkill -TERM $$\n"},
          {"not-a-program", "\x7F" "ELF and nothing more"},
      };
      for (const auto& [name, text] : programs) {
        WriteBytes(*folder / name, text);
        chmod((*folder / name).c_str(), 0755);
      }
      WriteBytes(*folder / "in file", "b\na\nc\n");
      WriteBytes(*folder / "not-executable", "#!/bin/sh\n");
      mkfifo((*folder / "fifo").c_str(), 0600);
    }
    const auto run = [&](const TempFolder& folder, const std::string& lastLineEnd, const fs::path& workingFolder) {
      WriteBytes(folder / "Pellwick.bat", "@echo off\r\n" + c.lines + lastLineEnd + "\r\n");
      return RunAndWatch(folder / "Pellwick.bat", "in file", "out file", std::chrono::milliseconds(500), workingFolder);
    };
    // Our own standard input a regular file: /dev/stdin must not reach it.
    WriteBytes(ours / "typed", "typed input\n");
    const int savedInput = dup(STDIN_FILENO);
    const int typed = open((ours / "typed").c_str(), O_RDONLY);
    dup2(typed, STDIN_FILENO);
    close(typed);
    const fs::path here = fs::current_path();
    fs::current_path(ours.Path().parent_path());
    const ProgramOutcome plain = run(ours, "", ours.Path().filename());
    fs::current_path(here);
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    const ProgramOutcome shell = run(shells, " #", shells.Path());

    EXPECT_EQ(plain.exitCode, shell.exitCode) << c.lines;
    EXPECT_EQ(plain.timedOut, shell.timedOut) << c.lines;
    if (c.sameWords) {
      EXPECT_EQ(plain.errorOutput, shell.errorOutput) << c.lines;
    }
    std::string mine = ReadBytes(ours / "out file"), theirs = ReadBytes(shells / "out file");
    if (c.lines.ends_with("env > %2")) {  // the same variables, in the shell's order, in another folder
      theirs.replace(theirs.find(shells.Path().string()), shells.Path().string().size(), ours.Path().string());
      for (std::string* text : {&mine, &theirs}) {
        std::istringstream lines(*text);
        std::vector<std::string> sorted;
        for (std::string line; std::getline(lines, line);) sorted.push_back(line);
        std::ranges::sort(sorted);
        *text = testing::PrintToString(sorted);
      }
    }
    EXPECT_EQ(mine, theirs) << c.lines;
    EXPECT_EQ(fs::exists(ours / "out file"), fs::exists(shells / "out file")) << c.lines;
  }
}

}  // namespace
}  // namespace lexmora
