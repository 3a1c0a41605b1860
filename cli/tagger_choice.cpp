/*
 * Turns what the command line gave into the tagger path and the batch template file that a command
 * works with. A given tagger path is only made absolute, not looked for on disk; the saved one is
 * checked before a run gets it. The checked lookup reads the saved path through the unchecked one,
 * and a choice refused here ends in a UsageError that tells how to name another.
 */
#include "tagger_choice.h"

#include <filesystem>

#include "arguments.h"
#include "platform/error.h"
#include "platform/process.h"
#include "profiles/control_files.h"
#include "profiles/settings_commands.h"
#include "tagging/paths.h"
#include "tagging/tagger_batch.h"

namespace lexmora::cli {

namespace {

std::filesystem::path SettingsFile() { return SettingsFileToRead(ProgramFolder()); }

}  // namespace

std::string TaggerPathUnchecked(const std::string& given) {
  if (!given.empty()) return Utf8Path(std::filesystem::absolute(PathFromUtf8(given)));
  if (!std::filesystem::exists(SettingsFile())) return "";
  EditControl edit;
  LoadComponentFromFile(edit, SettingsFile());
  return edit.text;
}

std::string NoTaggerWords(const std::string& tagger) {
  return (tagger.empty() ? std::string("no tagger given") : "no tagger at " + Shown(tagger)) + ": name the " +
         TaggerExecutableName() + " program with --tagger PATH, or save it with 'lexmora-cli settings set-tagger PATH'";
}

std::string TaggerPathFor(const std::string& given) {
  if (!given.empty()) return Utf8Path(std::filesystem::absolute(PathFromUtf8(given)));
  if (!std::filesystem::exists(SettingsFile())) {
    throw UsageError(NoTaggerWords(""));
  }
  // The check the window makes at start.
  const std::string saved = TaggerPathUnchecked("");
  // An existing file is not enough: the path must also contain the tagger's executable name, so a
  // saved path to some other program is refused here.
  if (!IsExistingFile(saved) || saved.find(TaggerExecutableName()) == std::string::npos) {
    throw UsageError("the saved tagger path '" + saved + "' names no " + TaggerExecutableName() +
                     ": use --tagger PATH or 'lexmora-cli settings set-tagger PATH'");
  }
  return saved;
}

std::filesystem::path TemplateFileFor(const std::string& chosen) {
  const std::filesystem::path file = BatchTemplateFile(ProgramFolder(), chosen);
  std::error_code ec;
  // A word with a folder in it, such as my/run.txt, is returned without a look at the disk; a bare
  // run.txt must exist. With the error code, a look that fails counts as not found instead of
  // throwing.
  if (chosen.empty() || PathFromUtf8(chosen).has_parent_path() || std::filesystem::exists(file, ec)) return file;
  std::string folders = Shown(Utf8Path(std::filesystem::current_path(ec)));
  for (const std::filesystem::path& folder : TemplateFolders(ProgramFolder())) folders += ", " + Shown(Utf8Path(folder));
  throw UsageError("no batch template " + Shown(chosen) + " in " + folders + ": give its path with --template");
}

}  // namespace lexmora::cli
