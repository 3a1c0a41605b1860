#include "tagger_choice.h"

#include <filesystem>

#include "arguments.h"
#include "platform/error.h"
#include "platform/process.h"
#include "profiles/control_files.h"
#include "profiles/settings_commands.h"
#include "tagging/paths.h"

namespace lexmora::cli {

std::string TaggerPathFor(const std::string& given) {
  if (!given.empty()) return Utf8Path(std::filesystem::absolute(PathFromUtf8(given)));
  const std::filesystem::path file = ProgramFolder() / kSettingsFileName;
  if (!std::filesystem::exists(file)) {
    throw UsageError("no tagger given: use --tagger PATH, or save one with "
                     "'lexmora-cli settings set-tagger PATH' (the " +
                     std::string(TaggerExecutableName()) + " program of a TreeTagger installation)");
  }
  EditControl edit;
  LoadComponentFromFile(edit, file);
  // The check the window makes at start.
  if (!IsExistingFile(edit.text) || edit.text.find(TaggerExecutableName()) == std::string::npos) {
    throw UsageError("the saved tagger path '" + edit.text + "' names no " + TaggerExecutableName() +
                     ": use --tagger PATH or 'lexmora-cli settings set-tagger PATH'");
  }
  return edit.text;
}

}  // namespace lexmora::cli
