#include "batch_file.h"

#include <algorithm>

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

}  // namespace

const BatchInterpreter::Variable* BatchInterpreter::Find(const std::string& name) const {
  const std::string key = AsciiUpper(name);
  for (const Variable& variable : variables_) {
    if (AsciiUpper(variable.name) == key) return &variable;
  }
  return nullptr;
}

void BatchInterpreter::Set(const std::string& name, std::vector<Piece> value) {
  const std::string key = AsciiUpper(name);
  std::erase_if(variables_, [&](const Variable& v) { return AsciiUpper(v.name) == key; });
  if (!value.empty()) variables_.push_back({name, std::move(value)});
}

std::vector<BatchInterpreter::Piece> BatchInterpreter::Expand(const std::string& text,
                                                              bool isValue) const {
  std::vector<Piece> pieces;
  auto literal = [&](char c) {
    if (c == '"') {
      pieces.push_back({Piece::kQuote, "\""});
    } else if (!isValue) {
      pieces.push_back({Piece::kCode, std::string(1, c)});
    } else if (c == ' ') {
      pieces.push_back({Piece::kBlank, " "});
    } else {
      pieces.push_back({Piece::kData, std::string(1, c)});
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
      pieces.push_back({isValue ? Piece::kData : Piece::kCode, "%"});
      ++i;
    } else if (next >= '0' && next <= '9') {
      // %1 stands for the argument as the caller quoted it; its own text stays data.
      const std::string value = argument(next - '0');
      pieces.push_back({Piece::kQuote, "\""});
      if (!value.empty()) pieces.push_back({Piece::kData, value});
      pieces.push_back({Piece::kQuote, "\""});
      ++i;
    } else if (next == '~' && i + 2 < text.size() && text[i + 2] >= '0' && text[i + 2] <= '9') {
      const std::string value = argument(text[i + 2] - '0');
      if (!value.empty()) pieces.push_back({Piece::kData, value});
      i += 2;
    } else if (const std::size_t close = text.find('%', i + 1); close != std::string::npos) {
      // %NAME%: an unknown name stands for nothing, as in a batch file.
      if (const Variable* variable = Find(text.substr(i + 1, close - i - 1))) {
        pieces.insert(pieces.end(), variable->value.begin(), variable->value.end());
      }
      i = close;
    } else {
      literal(c);
    }
  }
  return pieces;
}

bool BatchInterpreter::Interpret(const std::string& rawLine, ShellCommand& command) {
  std::string line = TrimLeft(rawLine);
  if (!line.empty() && line.front() == '@') line = TrimLeft(line.substr(1));
  if (line.empty() || line.starts_with("::") || StartsWithWord(line, "REM")) return false;
  if (StartsWithWord(line, "ECHO") && (AsciiUpper(TrimLeft(line.substr(4))) == "OFF" ||
                                       AsciiUpper(TrimLeft(line.substr(4))) == "ON")) {
    return false;
  }
  if (StartsWithWord(line, "SET")) {
    const std::string assignment = TrimLeft(line.substr(3));
    const std::size_t equals = assignment.find('=');
    if (equals != std::string::npos && equals > 0) {
      Set(assignment.substr(0, equals), Expand(assignment.substr(equals + 1), true));
    }
    return false;
  }

  command = {};
  bool inQuote = false;
  bool afterData = false;
  for (const Piece& piece : Expand(line, false)) {
    if (piece.kind == Piece::kData) {
      if (afterData) {  // neighbouring data is one parameter
        command.parameters.back() += piece.text;
        continue;
      }
      command.parameters.push_back(piece.text);
      const std::string reference = "${" + std::to_string(command.parameters.size()) + "}";
      command.script += inQuote ? reference : "\"" + reference + "\"";
      afterData = true;
      continue;
    }
    afterData = false;
    if (piece.kind == Piece::kQuote) inQuote = !inQuote;
    command.script += piece.text;
  }
  if (inQuote) command.script += '"';  // a batch line may leave a quote open
  return true;
}

std::vector<std::string> BatchInterpreter::Environment() const {
  std::vector<std::string> environment;
  for (const Variable& variable : variables_) {
    std::string value;
    for (const Piece& piece : variable.value) value += piece.text;
    environment.push_back(variable.name + "=" + value);
  }
  return environment;
}

ProgramOutcome RunBatchFile(const std::filesystem::path& batch, const std::vector<std::string>& arguments,
                            const std::filesystem::path& workingFolder, Deadline deadline) {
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
  const std::vector<std::string> inherited = CurrentEnvironment();
  for (const std::string& line : lines) {
    ShellCommand shell;
    if (!interpreter.Interpret(Utf8FromAnsi(line), shell)) continue;
    std::vector<std::string> argv = {"/bin/sh", "-c", kShellGuard + shell.script, "sh"};
    argv.insert(argv.end(), shell.parameters.begin(), shell.parameters.end());
    std::vector<std::string> environment = interpreter.Environment();
    for (const std::string& entry : inherited) {
      const std::string name = entry.substr(0, entry.find('='));
      const bool overridden = std::ranges::any_of(environment, [&](const std::string& e) {
        return e.starts_with(name + "=");
      });
      if (!overridden) environment.push_back(entry);
    }
    const ProgramOutcome command = SpawnAndWatch(argv, environment, workingFolder, deadline, true);
    outcome.exitCode = command.started ? command.exitCode : 127;
    outcome.timedOut = command.timedOut;
    outcome.errorOutput += command.errorOutput;
    if (outcome.errorOutput.size() > kErrorOutputLimit) outcome.errorOutput.resize(kErrorOutputLimit);
    if (command.timedOut) break;
  }
  return outcome;
}

}  // namespace lexmora
