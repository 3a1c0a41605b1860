#pragma once
// Our own batch layer for POSIX, where no command interpreter for ".bat" files exists.
// It understands what a tagger template needs: "@echo off" / "echo off", "rem" and "::"
// lines, "set NAME=VALUE", %NAME%, %1..%9, %~1..%~9, %% and CR LF line ends. The other
// lines run one after the other; a line that fails does not stop the later ones, and the
// batch ends with the status of its last command, as a batch interpreter does. A line of
// the plain forms a template has ("prog args", "prog args < in", "prog args > out",
// "a args | b args > out") is run by us, its programs started directly; every other line
// goes to /bin/sh.
//
// Safety: the arguments are file names, outside input. No expanded value ever becomes
// shell text or an operator: run by us it is only ever a word or part of one; for
// /bin/sh it is passed as a positional parameter and referred to as a quoted word
// ("${3}", or '"${3}"' between single quotes). Quotes and blanks inside a variable's
// value keep their batch meaning (they group and separate words); every other character
// is only data.
//
// Single quotes in a line's own text are the shell's, since /bin/sh runs the lines: what
// stands between them is one word, taken as it stands, and a value there (%1, %~1,
// %NAME%) is its characters alone, without the double quotes that group it elsewhere:
// '%1' and '%~1' both pass the file name as one word.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "spawn.h"

namespace lexmora {

// A batch line after expansion: code of the template, the values of arguments and
// variables (data), and the quotes and blanks that group them into words.
struct BatchPiece {
  enum Kind { kCode, kData, kBlank, kQuote } kind;
  std::string text;
};
using BatchLine = std::vector<BatchPiece>;

// The line as a script for /bin/sh -c and the values its positional parameters stand for.
struct ShellCommand {
  std::string script;
  std::vector<std::string> parameters;
};
ShellCommand ShellCommandOf(const BatchLine& line);

// A line of the plain forms, split into words as /bin/sh would split it: programs joined
// by "|", each with its words, the first perhaps reading a file ("< in"), the last
// perhaps writing one ("> out"). Nothing for a line that needs the shell: any other
// operator or shell character outside quotes ("&", ";", "$", "*", "2>", ">>", ...),
// "$", "`" or "\" inside double quotes, a single quote left open, a shell word or
// built-in command ("if", "echo", "cd") as a program, an assignment in front of one.
struct PlainCommand {
  std::vector<std::vector<std::string>> commands;
  std::optional<std::string> input, output;
};
std::optional<PlainCommand> PlainCommandOf(const BatchLine& line);

class BatchInterpreter {
 public:
  explicit BatchInterpreter(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  // Interprets one line (UTF-8). Returns it expanded, or nothing for lines the layer
  // handles itself (echo off, rem, ::, set, empty lines).
  std::optional<BatchLine> Interpret(const std::string& line);

  // Variables set so far, as NAME=value, for the environment of later commands.
  std::vector<std::string> Environment() const;

 private:
  struct Variable {
    std::string name;
    BatchLine value;
  };

  BatchLine Expand(const std::string& text, bool isValue) const;
  const Variable* Find(const std::string& name) const;
  void Set(const std::string& name, BatchLine value);

  std::vector<std::string> arguments_;
  std::vector<Variable> variables_;
};

// Runs a batch file with the arguments in the given working folder and waits for its
// last command, or until the deadline (the command in hand is then ended and no later
// one started). Its commands inherit the environment (NAME=value texts) with the
// batch's own variables over it. Not started when the file cannot be read. The error
// output of all its lines is kept together, up to kErrorOutputLimit bytes.
ProgramOutcome RunBatchFile(const std::filesystem::path& batch, const std::vector<std::string>& arguments,
                            const std::filesystem::path& workingFolder, const std::vector<std::string>& environment,
                            Deadline deadline = {});

}  // namespace lexmora
