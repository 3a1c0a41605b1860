#pragma once
// The command line of lexmora-cli: its subcommands, options and help, parsed with CLI11.

namespace lexmora::cli {

// Parses the words and carries out the command they name; returns the exit code. Help
// and --version print on stdout and give 0; no words at all give the help on stderr and
// 2; a word CLI11 or the command refuses (UsageError) gives its message and a pointer to
// the help on stderr, and 2. What else the command throws (Error and the rest) is left
// to the caller.
int RunCommandLine(int argc, char** argv);

}  // namespace lexmora::cli
