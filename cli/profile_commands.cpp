// lexmora-cli profile and settings: the files the window saves, from the command line.
#include <cstdio>

#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/process.h"
#include "profiles/control_files.h"
#include "profiles/settings_commands.h"
#include "table_flags.h"
#include "tagging/paths.h"

namespace lexmora::cli {

int ProfileCommand(Arguments& args) {
  if (args.Empty()) throw UsageError("profile needs show FILE or write FILE");
  const std::string action = args.Take();
  if (action == "show") {
    const std::string file = args.TakeValue("profile show");
    if (!args.Empty()) throw UsageError("unexpected " + args.Peek());
    ListViewControl list;
    LoadComponentFromFile(list, PathFromUtf8(file));
    TagTransferTable table;
    table.ReplaceRows(std::move(list.rows));
    for (const TagRow& row : table.Rows()) {
      std::printf("%s\t%s\t%d\n", Utf8FromAnsi(row.tag).c_str(), Utf8FromAnsi(row.target).c_str(),
                  row.checked ? 1 : 0);
    }
    return 0;
  }
  if (action == "write") {
    const std::string file = args.TakeValue("profile write");
    TableSettings settings;
    while (!args.Empty()) {
      const std::string word = args.Take();
      if (!ApplyTableFlag(word, args, settings)) throw UsageError("unknown option " + word);
    }
    ListViewControl list;
    list.rows = settings.table.Rows();
    SaveComponentToFile(list, PathFromUtf8(file));
    return 0;
  }
  throw UsageError("unknown profile action '" + action + "'");
}

int SettingsCommand(Arguments& args) {
  if (args.Empty()) throw UsageError("settings needs show or set-tagger PATH");
  const std::string action = args.Take();
  const std::filesystem::path file = ProgramFolder() / kSettingsFileName;
  if (action == "show") {
    EditControl edit;
    LoadComponentFromFile(edit, file);
    std::printf("%s\n", edit.text.c_str());
    return 0;
  }
  if (action == "set-tagger") {
    const std::string path = Utf8Path(std::filesystem::absolute(PathFromUtf8(args.TakeValue(action))));
    if (!IsExistingFile(path)) throw UsageError("Datei " + path + " konnte nicht gefunden werden.");
    EditControl edit;
    edit.text = path;
    SaveComponentToFile(edit, file);
    std::printf("saved %s in %s\n", path.c_str(), Utf8Path(file).c_str());
    return 0;
  }
  throw UsageError("unknown settings action '" + action + "'");
}

}  // namespace lexmora::cli
