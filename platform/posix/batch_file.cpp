#include "batch_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "../ascii.h"
#include "../code_page.h"
#include "../text_file.h"
#include "spawn.h"

namespace lexmora {
namespace {

// Whether line starts with the word (any letter case) followed by a blank or its end.
bool StartsWithWord(const std::string& line, const std::string& word) {
  if (line.size() < word.size() || AsciiUpper(line.substr(0, word.size())) != word) return false;
  return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

std::string TrimLeft(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) { return IsAsciiDigit(c) || (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'z'); }

// Whether /bin/sh takes the character outside quotes as itself: letters, digits, bytes
// beyond ASCII and a few marks. The others may be operators, patterns or expansions.
bool IsPlainCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || IsAsciiAlnum(c) || (c != '\0' && std::strchr("/._-+,:@%=", c) != nullptr);
}

// The words /bin/sh takes as its own in a program's place: reserved words and built-in
// commands (some of which, like "echo", behave otherwise than the program of that name).
bool IsShellWord(const std::string& word) {
  static constexpr std::string_view kWords[] = {
      "!",     "{",        "}",      "case",    "do",     "done",    "elif",   "else",   "esac",
      "fi",    "for",      "if",     "in",      "then",   "until",   "while",  ".",      ":",
      "[",     "alias",    "bg",     "break",   "cd",     "chdir",   "command", "continue", "echo",
      "eval",  "exec",     "exit",   "export",  "false",  "fc",      "fg",     "getopts", "hash",
      "jobs",  "kill",     "local",  "printf",  "pwd",    "read",    "readonly", "return", "set",
      "shift", "test",     "times",  "trap",    "true",   "type",    "ulimit", "umask",  "unalias",
      "unset", "wait"};
  return std::ranges::find(kWords, word) != std::end(kWords);
}

}  // namespace

const BatchInterpreter::Variable* BatchInterpreter::Find(const std::string& name) const {
  const std::string key = AsciiUpper(name);
  for (const Variable& variable : variables_) {
    if (AsciiUpper(variable.name) == key) return &variable;
  }
  return nullptr;
}

void BatchInterpreter::Set(const std::string& name, BatchLine value) {
  const std::string key = AsciiUpper(name);
  std::erase_if(variables_, [&](const Variable& v) { return AsciiUpper(v.name) == key; });
  if (!value.empty()) variables_.push_back({name, std::move(value)});
}

BatchLine BatchInterpreter::Expand(const std::string& text, bool isValue) const {
  BatchLine pieces;
  // Single quotes of the line's own text are the shell's, as they would be for /bin/sh:
  // what stands between them is one word, each character as it stands, values included.
  // There a double quote of the text is only a character, and the quotes that group a
  // value (those %1 adds, those of a variable's value) are left out: they would group
  // nothing. In a value (isValue) a single quote is data, as every character but quotes
  // and blanks.
  bool inDouble = false, inSingle = false;
  const auto add = [&](BatchPiece piece) {
    if (piece.kind == BatchPiece::kQuote) {
      if (inSingle) return;
      inDouble = !inDouble;
    }
    pieces.push_back(std::move(piece));
  };
  auto literal = [&](char c) {
    if (c == '"' && !inSingle) {
      add({BatchPiece::kQuote, "\""});
    } else if (!isValue) {
      if (c == '\'' && !inDouble) inSingle = !inSingle;
      add({BatchPiece::kCode, std::string(1, c)});
    } else if (c == ' ') {
      add({BatchPiece::kBlank, " "});
    } else {
      add({BatchPiece::kData, std::string(1, c)});
    }
  };
  auto argument = [&](std::size_t digit) {
    return digit >= 1 && digit <= arguments_.size() ? arguments_[digit - 1] : std::string();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 == text.size()) {
      literal(c);
      continue;
    }
    const char next = text[i + 1];
    if (next == '%') {
      add({isValue ? BatchPiece::kData : BatchPiece::kCode, "%"});
      ++i;
    } else if (next >= '0' && next <= '9') {
      // %1 stands for the argument as the caller quoted it; its own text stays data.
      const std::string value = argument(next - '0');
      add({BatchPiece::kQuote, "\""});
      if (!value.empty()) add({BatchPiece::kData, value});
      add({BatchPiece::kQuote, "\""});
      ++i;
    } else if (next == '~' && i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
      const std::string value = argument(text[i + 2] - '0');
      if (!value.empty()) add({BatchPiece::kData, value});
      i += 2;
    } else if (const std::size_t close = text.find('%', i + 1); close != std::string::npos) {
      // %NAME%: an unknown name stands for nothing, as in a batch file.
      if (const Variable* variable = Find(text.substr(i + 1, close - i - 1))) {
        for (const BatchPiece& piece : variable->value) add(piece);
      }
      i = close;
    } else {
      literal(c);
    }
  }
  return pieces;
}

std::optional<BatchLine> BatchInterpreter::Interpret(const std::string& rawLine) {
  std::string line = TrimLeft(rawLine);
  if (!line.empty() && line.front() == '@') line = TrimLeft(line.substr(1));
  if (line.empty() || line.starts_with("::") || StartsWithWord(line, "REM")) return std::nullopt;
  if (StartsWithWord(line, "ECHO") && (AsciiUpper(TrimLeft(line.substr(4))) == "OFF" ||
                                       AsciiUpper(TrimLeft(line.substr(4))) == "ON")) {
    return std::nullopt;
  }
  if (StartsWithWord(line, "SET")) {
    const std::string assignment = TrimLeft(line.substr(3));
    const std::size_t equals = assignment.find('=');
    if (equals != std::string::npos && equals > 0) {
      Set(assignment.substr(0, equals), Expand(assignment.substr(equals + 1), true));
    }
    return std::nullopt;
  }
  return Expand(line, false);
}

ShellCommand ShellCommandOf(const BatchLine& line) {
  ShellCommand command;
  bool inQuote = false;
  bool inSingle = false;  // between single quotes of the line's code
  bool afterData = false;
  for (const BatchPiece& piece : line) {
    if (piece.kind == BatchPiece::kData) {
      if (afterData) {  // neighbouring data is one parameter
        command.parameters.back() += piece.text;
        continue;
      }
      command.parameters.push_back(piece.text);
      const std::string reference = "${" + std::to_string(command.parameters.size()) + "}";
      // Between single quotes the reference would be read as text: they are closed
      // around it and opened again, so that it stays a part of the same word.
      command.script += inQuote ? reference : inSingle ? "'\"" + reference + "\"'" : "\"" + reference + "\"";
      afterData = true;
      continue;
    }
    afterData = false;
    if (piece.kind == BatchPiece::kQuote && !inSingle) inQuote = !inQuote;
    if (piece.kind == BatchPiece::kCode && !inQuote) {
      for (const char c : piece.text) inSingle = c == '\'' ? !inSingle : inSingle;
    }
    command.script += piece.text;
  }
  if (inQuote) command.script += '"';  // a batch line may leave a quote open
  return command;
}

std::optional<PlainCommand> PlainCommandOf(const BatchLine& line) {
  PlainCommand plain;
  plain.commands.emplace_back();
  std::string word;
  bool inWord = false;         // a word has begun (a pair of quotes alone is an empty word)
  bool digitsOnly = false;     // the word so far is unquoted digits: "2>" redirects a descriptor
  bool hasEquals = false;      // an unquoted "=": in a program's place, an assignment
  char redirection = 0;        // '<' or '>' waiting for its file's word
  bool inQuote = false;
  const auto endWord = [&] {
    if (!inWord) return true;
    if (redirection != 0) {
      std::optional<std::string>& file = redirection == '<' ? plain.input : plain.output;
      if (file || word.empty()) return false;
      file = word;
      redirection = 0;
    } else {
      std::vector<std::string>& words = plain.commands.back();
      if (words.empty() && (hasEquals || IsShellWord(word))) return false;
      words.push_back(word);
    }
    word.clear();
    inWord = false;
    hasEquals = false;
    return true;
  };
  bool inSingle = false;        // between single quotes: every character as it stands
  for (const BatchPiece& piece : line) {
    if (piece.kind == BatchPiece::kData || (piece.kind == BatchPiece::kQuote && !inSingle)) {
      if (piece.kind == BatchPiece::kQuote) inQuote = !inQuote;
      if (piece.kind == BatchPiece::kData) word += piece.text;
      inWord = true;
      digitsOnly = false;
      continue;
    }
    for (const char c : piece.text) {  // code of the template, or a blank of a value
      if (inSingle) {
        if (c == '\0') return std::nullopt;
        if (c == '\'' && piece.kind == BatchPiece::kCode) {
          inSingle = false;
        } else {
          word += c;
        }
      } else if (c == '\'' && !inQuote && piece.kind == BatchPiece::kCode) {
        inSingle = true;
        inWord = true;
        digitsOnly = false;
      } else if (inQuote) {
        if (c == '$' || c == '`' || c == '\\' || c == '\0') return std::nullopt;
        word += c;
      } else if (c == ' ' || c == '\t') {
        if (!endWord()) return std::nullopt;
      } else if (c == '|') {
        if (!endWord() || redirection != 0 || plain.commands.back().empty() || plain.output) return std::nullopt;
        plain.commands.emplace_back();
      } else if (c == '<' || c == '>') {
        if ((inWord && digitsOnly) || !endWord() || redirection != 0) return std::nullopt;
        if (c == '<' && plain.commands.size() > 1) return std::nullopt;
        redirection = c;
      } else if (IsPlainCharacter(c)) {
        digitsOnly = inWord ? digitsOnly && IsAsciiDigit(c) : IsAsciiDigit(c);
        hasEquals = hasEquals || c == '=';
        word += c;
        inWord = true;
      } else {
        return std::nullopt;
      }
    }
  }
  if (inSingle || !endWord() || redirection != 0 || plain.commands.back().empty()) return std::nullopt;
  return plain;
}

std::vector<std::string> BatchInterpreter::Environment() const {
  std::vector<std::string> environment;
  for (const Variable& variable : variables_) {
    std::string value;
    for (const BatchPiece& piece : variable.value) value += piece.text;
    environment.push_back(variable.name + "=" + value);
  }
  return environment;
}

namespace {

namespace fs = std::filesystem;

fs::path InFolder(const fs::path& folder, const std::string& name) {
  return name.starts_with('/') ? fs::path(name) : folder / name;
}

// The first bytes of a file, or nothing. Only for a regular file (IsExecutableFile), so
// that no FIFO or device is opened and waited on.
std::optional<std::string> HeadOf(const fs::path& file) {
  const Descriptor opened(open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  char head[256];
  const ssize_t got = opened.Get() >= 0 ? read(opened.Get(), head, sizeof head) : -1;
  if (got < 0) return std::nullopt;
  return std::string(head, static_cast<std::size_t>(got));
}

// Whether the system starts the executable file by itself, with nothing left for a shell
// to decide: a program, or a script whose "#!" line names a program by its full path.
bool StartsWithoutShell(const fs::path& file) {
  static constexpr std::string_view kProgram = "\x7F" "ELF";
  const std::optional<std::string> head = HeadOf(file);
  if (!head || head->starts_with(kProgram)) return head.has_value();
  const std::size_t end = head->find('\n');
  if (!head->starts_with("#!") || end == std::string::npos) return false;
  const std::string line = head->substr(2, end - 2);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos || line[start] != '/') return false;
  const std::string interpreterFile = line.substr(start, line.find_first_of(" \t\r", start) - start);
  if (!IsExecutableFile(interpreterFile)) return false;
  const std::optional<std::string> interpreter = HeadOf(interpreterFile);
  return interpreter && interpreter->starts_with(kProgram);
}

// The file /bin/sh would start for a program word, when the system starts it without a
// shell: a word with "/" names it (in the working folder), any other word is looked for
// in the PATH folders as the shell looks. Nothing when there is none, or the file is one
// whose start the shell would have to decide (a script without "#!" line, one whose
// interpreter is missing: the shell then goes on along the PATH): the shell then does as
// it always does, message and status included.
std::optional<std::string> ProgramFileOf(const std::string& word, const std::string& searchPath,
                                         const fs::path& folder) {
  if (word.find('/') != std::string::npos) {
    const fs::path file = InFolder(folder, word);
    return IsExecutableFile(file) && StartsWithoutShell(file) ? std::optional(file.string()) : std::nullopt;
  }
  for (std::string_view rest = searchPath;;) {
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    const std::string entry(rest.substr(0, colon));
    const fs::path candidate = InFolder(folder, entry.empty() ? "." : entry) / word;
    if (IsExecutableFile(candidate)) {
      return StartsWithoutShell(candidate) ? std::optional(candidate.string()) : std::nullopt;
    }
    if (colon == rest.size()) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// A file a line reads or writes, opened without waiting, or nothing unless it is a
// regular file reached without the system's links to a process's own descriptors
// (/dev/stdin, /proc/self/fd/N): those name ours here and the shell's there. The shell
// then opens it.
Descriptor OpenRedirection(const fs::path& file, int flags) {
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  how.mode = (flags & O_CREAT) != 0 ? 0666 : 0;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  Descriptor opened(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, file.c_str(), &how, sizeof how)));
  struct stat facts;
  if (opened.Get() < 0 || fstat(opened.Get(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
      fcntl(opened.Get(), F_SETFL, fcntl(opened.Get(), F_GETFL) & ~O_NONBLOCK) != 0) {
    return Descriptor();
  }
  return opened;
}

// The environment a shell hands its commands: only names a shell takes as names, and
// PWD the working folder.
std::vector<std::string> EnvironmentAsShellPasses(const std::vector<std::string>& environment, const fs::path& folder) {
  std::vector<std::string> passed;
  for (const std::string& entry : environment) {
    const std::string name = entry.substr(0, entry.find('='));
    const bool shellName = !name.empty() && !IsAsciiDigit(name.front()) &&
                           std::ranges::all_of(name, [](char c) { return c == '_' || IsAsciiAlnum(c); });
    if (shellName && name != "PWD") passed.push_back(entry);
  }
  passed.push_back("PWD=" + folder.string());
  return passed;
}

// The line as programs we start ourselves, or nothing when it needs /bin/sh: not of a
// plain form, a program the shell would have to find or run itself, or a file to read or
// write that is not a regular file we can open (the shell then gives its usual message).
std::optional<Pipeline> PipelineOf(const BatchLine& line, const std::vector<std::string>& environment,
                                   const fs::path& folder) {
  const std::optional<PlainCommand> plain = PlainCommandOf(line);
  if (!plain) return std::nullopt;
  std::string searchPath = kShellSearchPath;
  for (const std::string& entry : environment) {
    if (entry.starts_with("PATH=")) searchPath = entry.substr(5);
  }
  Pipeline pipeline;
  for (const std::vector<std::string>& words : plain->commands) {
    const std::optional<std::string> program = ProgramFileOf(words.front(), searchPath, folder);
    if (!program) return std::nullopt;
    pipeline.commands.push_back({*program, words});
  }
  if (plain->input) {
    pipeline.input = OpenRedirection(InFolder(folder, *plain->input), O_RDONLY);
    if (pipeline.input.Get() < 0) return std::nullopt;
  }
  if (plain->output) {
    pipeline.output = OpenRedirection(InFolder(folder, *plain->output), O_WRONLY | O_CREAT | O_TRUNC);
    if (pipeline.output.Get() < 0) return std::nullopt;
  }
  return pipeline;
}

Pipeline ShellPipelineOf(const BatchLine& line) {
  ShellCommand shell = ShellCommandOf(line);
  std::vector<std::string> argv = {"sh", "-c", std::move(shell.script), "sh"};
  argv.insert(argv.end(), shell.parameters.begin(), shell.parameters.end());
  Pipeline pipeline;
  pipeline.commands.push_back({"/bin/sh", std::move(argv)});
  return pipeline;
}

}  // namespace

ProgramOutcome RunBatchFile(const std::filesystem::path& batch, const std::vector<std::string>& arguments,
                            const std::filesystem::path& workingFolder, const std::vector<std::string>& inherited,
                            Deadline deadline) {
  ProgramOutcome outcome;
  std::vector<std::string> lines;
  try {
    lines = ReadTextFile(batch).lines;
  } catch (const std::exception& error) {
    outcome.errorOutput = error.what();
    return outcome;
  }
  outcome.started = true;
  BatchInterpreter interpreter(arguments);
  // Programs and files are looked for in it; none given is the current folder.
  const fs::path folder = workingFolder.empty() ? fs::current_path() : fs::absolute(workingFolder);
  for (const std::string& text : lines) {
    const std::optional<BatchLine> line = interpreter.Interpret(Utf8FromAnsi(text));
    if (!line) continue;
    std::vector<std::string> environment = interpreter.Environment();
    for (const std::string& entry : inherited) {
      const std::string name = entry.substr(0, entry.find('='));
      const bool overridden = std::ranges::any_of(environment, [&](const std::string& e) {
        return e.starts_with(name + "=");
      });
      if (!overridden) environment.push_back(entry);
    }
    std::optional<Pipeline> pipeline = PipelineOf(*line, environment, folder);
    if (pipeline) environment = EnvironmentAsShellPasses(environment, folder);
    if (!pipeline) pipeline = ShellPipelineOf(*line);
    const ProgramOutcome command = SpawnAndWatch(std::move(*pipeline), environment, folder, deadline);
    outcome.exitCode = command.exitCode;
    outcome.timedOut = command.timedOut;
    outcome.errorOutput += command.errorOutput;
    if (outcome.errorOutput.size() > kErrorOutputLimit) outcome.errorOutput.resize(kErrorOutputLimit);
    if (command.timedOut) break;
  }
  return outcome;
}

}  // namespace lexmora
