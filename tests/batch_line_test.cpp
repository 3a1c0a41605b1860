// The POSIX batch layer's own runs: which lines it starts itself and how it splits them,
// and that such a line does what /bin/sh does with the same line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/posix/batch_file.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The line of a batch whose first lines set TAGDIR (with a blank) and whose arguments
// are two hostile file names.
std::optional<BatchLine> Expanded(const std::string& line) {
  BatchInterpreter interpreter({"in file", "out|x;y>\"z"});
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
  };
  for (const auto& c : cases) EXPECT_FALSE(PlainCommandOf(*Expanded(c.line))) << c.line << ": " << c.why;
}

// Each line run by the batch layer and the same line run by /bin/sh, in two folders
// holding the same files: the same status, error output and output file.
TEST(BatchLine, PlainLinesDoWhatTheShellDoes) {
  const char* const lines[] = {
      "cat %1 | tr a-z A-Z | sort -r > %2",
      "cat < %1 > %2",
      "wc -c < %1 > %2",
      "cat %1 no-such-file > %2",
      "cat %1 | /bin/false > %2",
      "\"/usr/bin/head\" -c 3 %1 > \"%~2\"",
      "./tool %1 > %2",
      "./tool-without-start-line %1 > %2",
      "./not-executable %1 > %2",
      "no-such-program %1 > %2",
      "cat %1 > no-such-folder/out",
  };
  for (const char* line : lines) {
    TempFolder ours, shells;
    for (const TempFolder* folder : {&ours, &shells}) {
      WriteBytes(*folder / "in file", "b\na\nc\n");
      WriteBytes(*folder / "tool", "#!/bin/sh\ncat \"$1\"; echo done >&2; exit 4\n");
      WriteBytes(*folder / "tool-without-start-line", "cat \"$1\"\n");
      WriteBytes(*folder / "not-executable", "#!/bin/sh\n");
      chmod((*folder / "tool").c_str(), 0755);
      chmod((*folder / "tool-without-start-line").c_str(), 0755);
    }
    WriteBytes(ours / "Pellwick.bat", std::string("@echo off\r\n") + line + "\r\n");
    const ProgramOutcome run = RunAndWatch(ours / "Pellwick.bat", "in file", "out file", {}, ours.Path());

    BatchInterpreter interpreter({"in file", "out file"});
    ShellCommand shell = ShellCommandOf(*interpreter.Interpret(line));
    Pipeline pipeline;
    pipeline.commands.push_back({"/bin/sh", {"sh", "-c", shell.script, "sh"}});
    auto& argv = pipeline.commands.front().argv;
    argv.insert(argv.end(), shell.parameters.begin(), shell.parameters.end());
    const ProgramOutcome expected = SpawnAndWatch(std::move(pipeline), CurrentEnvironment(), shells.Path(), {});

    EXPECT_EQ(run.exitCode, expected.exitCode) << line;
    EXPECT_EQ(run.errorOutput, expected.errorOutput) << line;
    EXPECT_EQ(ReadBytes(ours / "out file"), ReadBytes(shells / "out file")) << line;
    EXPECT_EQ(fs::exists(ours / "out file"), fs::exists(shells / "out file")) << line;
  }
}

}  // namespace
}  // namespace lexmora
