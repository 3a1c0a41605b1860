/*
 * Turns a batch template and the path of a tagger program into the batch file that runs the
 * tagger. BatchTemplateFile picks the template from the folders TemplateFolders lists, and
 * ReadBatchTemplate reads it for the argument check, the list of installation files and the final
 * writing alike. WriteTaggerBatch derives the installation root from the program's path, puts a
 * line that sets TAGDIR before the template's lines and writes them under the first file name it
 * can claim. The root stays UTF-8 until BatchValueOf makes it ANSI, and failures are thrown as
 * Error.
 */
#include "tagger_batch.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/ascii.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "profiles/settings_commands.h"

namespace lexmora {

// The order is the order of preference: BatchTemplateFile takes the first folder that holds the
// name. A folder that appears twice keeps its earlier place.
std::vector<std::filesystem::path> TemplateFolders(const std::filesystem::path& programFolder) {
  std::vector<std::filesystem::path> folders;
  for (const std::filesystem::path& folder :
       {WorkFolderName(programFolder), SystemConfigFolder(programFolder), programFolder,
        programFolder / ".." / "share" / "lexmora"}) {
    // An empty folder joined with a file name would give a bare relative name, which is looked up
    // in the current folder.
    if (folder.empty()) continue;
    const std::filesystem::path normal = folder.lexically_normal();
    if (std::ranges::find(folders, normal) == folders.end()) folders.push_back(normal);
  }
  return folders;
}

// With nothing chosen, the default name is searched in the template folders. If none has it, the
// path in the program folder is returned although no file is there, so the caller still has a path
// to name. A chosen file is taken relative to the current folder first.
std::filesystem::path BatchTemplateFile(const std::filesystem::path& programFolder, const std::string& chosen) {
  std::error_code ec;
  auto firstIn = [&](const std::filesystem::path& name) -> std::optional<std::filesystem::path> {
    for (const std::filesystem::path& folder : TemplateFolders(programFolder)) {
      if (std::filesystem::exists(folder / name, ec)) return folder / name;
    }
    return std::nullopt;
  };
  if (chosen.empty()) return firstIn(kTemplateName).value_or(programFolder / kTemplateName);
  const std::filesystem::path file = PathFromUtf8(chosen);
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  // A name with a folder part, such as "sub/my.txt", says where it lies and is not searched
  // elsewhere. "." and ".." count as file names to the library but mean folders.
  const bool bareName = !file.has_parent_path() && file.has_filename() && file.filename() != "." && file.filename() != "..";
  if (bareName && !std::filesystem::exists(absolute, ec)) {
    if (const auto found = firstIn(file)) return *found;
  }
  return ec ? file : absolute.lexically_normal();
}

// Returned without a separator at its end, which callers must add. A path without a separator
// gives an empty string.
std::string TaggerFolder(const std::string& taggerPath) {
  const std::string path = NativePath(taggerPath);
  const std::size_t separator = path.rfind(PathSeparator());
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// Drops the last four characters of the program's folder, which fits a separator and a
// three-letter name: "C:\Tagger\bin\x.exe" gives the folder "C:\Tagger\bin" and the root
// "C:\Tagger". The name dropped is not checked, and a shorter folder gives an empty root.
std::string TaggerRoot(const std::string& taggerPath) {
  // Paths are UTF-8: four characters may be more than four bytes.
  std::string root = TaggerFolder(taggerPath);
  auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (int cut = 0; cut < 4 && !root.empty(); ++cut) {
    while (!root.empty() && isContinuation(root.back())) root.pop_back();
    // This byte is the character's first. For "é" (C3 A9) the loop above removes A9 and this
    // removes C3, which together count as one cut.
    if (!root.empty()) root.pop_back();
  }
  return root;
}

// Returns the folder as ANSI bytes for the "set" line, with each "%" doubled, or throws with the
// reason. "C:\50%" becomes "C:\50%%".
std::string BatchValueOf(const std::string& folder) {
  auto refuse = [&](const std::string& what) {
    // Shown with its control characters escaped, so that the message stays one line.
    std::string shown;
    for (const char c : IsValidUtf8(folder) ? folder : Utf8FromAnsi(folder)) {
      const unsigned char byte = static_cast<unsigned char>(c);
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : (byte < 0x20 || byte == 0x7F) ? escaped : std::string(1, c);
    }
    throw Error("The tagger installation folder \"" + shown + "\" holds " + what +
                ", which a line of the tagger batch cannot hold safely. Move the installation to a folder "
                "without it.");
  };
  if (!IsValidUtf8(folder)) refuse("bytes that are not UTF-8");
  const std::string ansi = AnsiFromUtf8(folder);
  // The conversion may replace a character instead of failing, so only the way back shows whether
  // the folder survived it.
  if (Utf8FromAnsi(ansi) != folder) refuse("a character that the ANSI code page cannot hold");
  std::string value;
  for (const char c : ansi) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\n') refuse("a line feed");
    if (c == '\r') refuse("a carriage return");
    if (byte < 0x20 || byte == 0x7F) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", byte);
      refuse(std::string("a control character (") + code + ")");
    }
    if (c == '"') refuse("a double quote");
    value += c == '%' ? "%%" : std::string(1, c);  // read back as one "%"
  }
  return value;
}

// TAGDIR must be set before the template's lines, which refer to it. The root has to come from
// BatchValueOf, since it is put into the line as it is.
std::vector<std::string> TaggerBatchLines(const std::string& shortRootAnsi,
                                          const std::vector<std::string>& templateLines) {
  std::vector<std::string> lines = {"@echo off", "set TAGDIR=" + shortRootAnsi};
  lines.insert(lines.end(), templateLines.begin(), templateLines.end());
  return lines;
}

namespace {

// The line without the blanks and "@" before its command.
std::string_view CommandOf(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '@')) line.remove_prefix(1);
  return line;
}

}  // namespace

// A fourth character other than a blank or tab makes it another command: "@rem text" is a remark,
// "REMOVE text" is not.
bool IsBatchRemark(std::string_view line) {
  const std::string_view command = CommandOf(line);
  return command.starts_with("::") ||
         (command.size() >= 3 && AsciiUpper(std::string(command.substr(0, 3))) == "REM" &&
          (command.size() == 3 || command[3] == ' ' || command[3] == '\t'));
}

namespace {

// Whether a command of the template (no comment) names the batch's argument %N or %~N.
bool NamesArgument(const std::vector<std::string>& lines, char digit) {
  for (const std::string& line : lines) {
    if (IsBatchRemark(line)) continue;
    const std::string_view command = CommandOf(line);
    for (std::size_t i = 0; i + 1 < command.size(); ++i) {
      if (command[i] != '%') continue;
      // Both signs are skipped, so "%%1" names no argument, while in "%%%1" the third sign starts
      // a real "%1".
      if (command[i + 1] == '%') {  // "%%" is a "%" of the command
        ++i;
        continue;
      }
      if (command[i + 1] == digit || (command[i + 1] == '~' && i + 2 < command.size() && command[i + 2] == digit)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

TextFile ReadBatchTemplate(const std::filesystem::path& templatePath) {
  // One byte past the limit tells a larger file without reading the rest of it.
  const std::string bytes = ReadRegularFileHead(templatePath, kMaxTemplateSize + 1);
  if (bytes.size() > kMaxTemplateSize) {
    throw CannotOpenError(templatePath, "It is larger than " + std::to_string(kMaxTemplateSize >> 20) +
                                            " MB, which no batch template is");
  }
  return TextFileFromBytes(bytes);
}

// Returns quietly when commands name both arguments. One that stands only in a remark does not
// count, as it would pass no file to the tagger.
void RefuseTemplateThatTagsNothing(const std::filesystem::path& templatePath) {
  const std::vector<std::string> lines = ReadBatchTemplate(templatePath).lines;
  const bool text = NamesArgument(lines, '1'), list = NamesArgument(lines, '2');
  if (text && list) return;
  const std::string missing = !text && !list ? "%1 (the text) and %2 (the tagged list)"
                              : !text        ? "%1 (the text)"
                                             : "%2 (the tagged list)";
  const std::string missingGerman = !text && !list ? "%1 (den Text) und %2 (die Liste)"
                                    : !text        ? "%1 (den Text)"
                                                   : "%2 (die Liste)";
  throw Error("Die Batch-Vorlage " + Utf8Path(templatePath) + " nennt in keinem Befehl " + missingGerman +
                  ", so kann keine Datei getaggt werden",
              "the batch template " + Utf8Path(templatePath) + " names " + missing +
                  " in none of its commands, so no file could be tagged");
}

// Lists the files that the template's lines name below %TAGDIR%, each once and in order of first
// appearance, with the root in place of the variable.
std::vector<std::string> InstallationFilesNamed(const std::string& taggerPath,
                                                const std::filesystem::path& templatePath) {
  constexpr std::string_view kVariable = "%TAGDIR%";
  const std::string root = TaggerRoot(taggerPath);
  std::vector<std::string> files;
  for (const std::string& line : ReadBatchTemplate(templatePath).lines) {
    for (std::size_t at = line.find(kVariable); at != std::string::npos; at = line.find(kVariable, at + 1)) {
      const bool quoted = at > 0 && line[at - 1] == '"';
      const std::size_t end = quoted ? line.find('"', at) : line.find_first_of(" \t|<>", at);
      // In "%TAGDIR%\bin\x.exe" with its quotes, the variable starts at 1 and the closing quote is
      // at 19, so 19 - 1 - 8 = 10 characters remain: \bin\x.exe. Without an end mark the rest of
      // the line is taken.
      const std::string rest = line.substr(at + kVariable.size(), end == std::string::npos ? end : end - at - kVariable.size());
      // As the batch's command interpreter finds it: on Windows "bin/tree-tagger" is
      // bin\tree-tagger.exe.
      const std::string file = Utf8Path(CommandFileFor(PathFromUtf8(root + Utf8FromAnsi(rest))));
      if (std::ranges::find(files, file) == files.end()) files.push_back(file);
    }
  }
  return files;
}

// Returns the claimed file, which the caller then owns, or null when the language is not the one
// handled here. The template is read and the root checked before any name is claimed, so a failure
// there leaves no batch behind.
std::unique_ptr<ClaimedFile> WriteTaggerBatch(const std::string& taggerPath, const std::string& language,
                                              const std::filesystem::path& templatePath) {
  if (language != kLanguage) return nullptr;
  const TextFile batchTemplate = ReadBatchTemplate(templatePath);
  // BatchValueOf judges this short form, so a character of the long name matters only if it is
  // still in it.
  const std::string shortRoot = ShortPathOf(TaggerRoot(taggerPath));
  std::string bytes;
  for (const std::string& line : TaggerBatchLines(BatchValueOf(shortRoot), batchTemplate.lines)) {
    bytes += line + "\r\n";
  }
  // A tagger folder the user may not write (an installation under /opt or /usr, shared
  // by many users): the batch goes to a folder of the user's own instead, and is run in
  // the tagger folder all the same.
  std::string folder = TaggerFolder(taggerPath);
  std::error_code ec;
  if (std::filesystem::is_directory(PathFromUtf8(folder), ec) && !IsWritableFolder(PathFromUtf8(folder))) {
    folder = Utf8Path(UserTemporaryFolder());
  }
  folder += PathSeparator();
  // A name held by another run, or blocked (a link, a folder, a file of another user's),
  // passes to the next; the first name's error is reported when none can be had.
  constexpr int kNamesTried = 100;
  std::optional<Error> firstError;
  for (int number = 1; number <= kNamesTried; ++number) {
    const std::string name = number == 1 ? std::string(kBatchName) : "Pellwick_" + std::to_string(number) + ".bat";
    try {
      // A null claim passes to the next name without an error to remember. An Error from the claim
      // or from the writing does the same but is kept if it is the first.
      if (auto batch = ClaimedFile::TryClaim(PathFromUtf8(folder + name))) {
        batch->Write(bytes);
        return batch;
      }
    } catch (const Error& error) {
      if (!firstError) firstError = error;
    }
  }
  if (firstError) throw *firstError;
  // Reached only when every claim came back null, so there is no earlier error to report.
  throw CannotCreateError(PathFromUtf8(folder + kBatchName), std::string(kBatchName) + " to Pellwick_" +
                                                               std::to_string(kNamesTried) + ".bat are all in use or blocked");
}

}  // namespace lexmora
