// lexmora-cli profile and settings: the files the window saves, from the command line.
#include <cstdio>
#include <filesystem>

#include "arguments.h"
#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "profiles/control_files.h"
#include "profiles/settings_commands.h"
#include "table_flags.h"
#include "tagging/paths.h"

namespace lexmora::cli {

int ProfileShowCommand(const std::string& file) {
  ListViewControl list;
  LoadComponentFromFile(list, PathFromUtf8(file));
  TagTransferTable table;
  table.ReplaceRows(std::move(list.rows));
  WarnOfUnknownTargets(table);
  for (const TagRow& row : table.Rows()) {
    std::printf("%s\t%s\t%d\n", Utf8FromAnsi(row.tag).c_str(), Utf8FromAnsi(row.target).c_str(),
                row.checked ? 1 : 0);
  }
  return 0;
}

int ProfileWriteCommand(const std::string& file, const TableSettings& settings) {
  ListViewControl list;
  list.rows = settings.table.Rows();
  SaveComponentToFile(list, PathFromUtf8(file));
  return 0;
}

int SettingsShowCommand() {
  const std::filesystem::path file = SettingsFileToRead(ProgramFolder());
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) {
    // Where set-tagger would save: the user's folder, named whether it exists or not.
    const std::filesystem::path folder = WorkFolderName(ProgramFolder());
    if (folder.empty()) UserConfigFolder();  // names no folder: throws why the user has none
    throw Error("no tagger saved yet; 'lexmora-cli settings set-tagger PATH' saves one in " +
                Utf8Path(folder / kSettingsFileName));
  }
  EditControl edit;
  LoadComponentFromFile(edit, file);
  std::printf("%s\n", edit.text.c_str());
  return 0;
}

int SettingsSetTaggerCommand(const std::string& path) {
  const std::filesystem::path file = WorkFolder(ProgramFolder()) / kSettingsFileName;
  const std::string tagger = Utf8Path(std::filesystem::absolute(PathFromUtf8(path)));
  if (!IsExistingFile(tagger)) throw UsageError("no such file: " + tagger);
  EditControl edit;
  edit.text = tagger;
  SaveComponentToFile(edit, file);
  std::printf("saved %s in %s\n", tagger.c_str(), Utf8Path(file).c_str());
  return 0;
}

}  // namespace lexmora::cli
