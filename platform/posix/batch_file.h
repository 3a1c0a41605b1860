#pragma once
// Our own batch layer for POSIX, where no command interpreter for ".bat" files exists.
// It understands what a tagger template needs: "@echo off" / "echo off", "rem" and "::"
// lines, "set NAME=VALUE", %NAME%, %1..%9, %~1..%~9, %% and CR LF line ends. Every
// other line runs through /bin/sh, one after the other; a line that fails does not stop
// the later ones, and the batch ends with the status of its last command, as a batch
// interpreter does.
//
// Safety: the arguments are file names, outside input. No expanded value ever becomes
// shell text: each is passed to /bin/sh as a positional parameter and referred to as a
// quoted word ("${3}"). Quotes and blanks inside a variable's value keep their batch
// meaning (they group and separate words); every other character is only data.
#include <filesystem>
#include <string>
#include <vector>

#include "spawn.h"

namespace lexmora {

// One command line of a batch file, ready for /bin/sh -c: the script and the values
// its positional parameters stand for.
struct ShellCommand {
  std::string script;
  std::vector<std::string> parameters;
};

class BatchInterpreter {
 public:
  explicit BatchInterpreter(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

  // Interprets one line (UTF-8). Returns the command to run, or nothing for lines the
  // layer handles itself (echo off, rem, ::, set, empty lines).
  bool Interpret(const std::string& line, ShellCommand& command);

  // Variables set so far, as NAME=value, for the environment of later commands.
  std::vector<std::string> Environment() const;

 private:
  struct Piece {
    enum Kind { kCode, kData, kBlank, kQuote } kind;
    std::string text;
  };
  struct Variable {
    std::string name;
    std::vector<Piece> value;
  };

  std::vector<Piece> Expand(const std::string& text, bool isValue) const;
  const Variable* Find(const std::string& name) const;
  void Set(const std::string& name, std::vector<Piece> value);

  std::vector<std::string> arguments_;
  std::vector<Variable> variables_;
};

// Runs a batch file with the arguments in the given working folder and waits for its
// last command, or until the deadline (the command in hand is then ended and no later
// one started). Not started when the file cannot be read. The error output of all its
// lines is kept together, up to kErrorOutputLimit bytes.
ProgramOutcome RunBatchFile(const std::filesystem::path& batch, const std::vector<std::string>& arguments,
                            const std::filesystem::path& workingFolder, Deadline deadline = {});

}  // namespace lexmora
