#include "settings_commands.h"

#include "platform/error.h"
#include "tag_transfer_table.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/process.h"

namespace lexmora {
namespace {

const FileDialog kSaveProfileDialog{"Save profile", "profile", "Profile|*.dat", ".dat"};
const FileDialog kOpenProfileDialog{"Open Profile", "", "Profile|*.dat", ""};

bool IsExistingFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// An installed program's folder is not even tried: as root it could be written, and
// settings.dat there would be every user's, owned by no package.
bool KeepsFilesBeside(const std::filesystem::path& programFolder) {
  return !IsInstalledProgramFolder(programFolder) && IsWritableFolder(programFolder);
}

}  // namespace

std::filesystem::path WorkFolderName(const std::filesystem::path& programFolder) {
  return KeepsFilesBeside(programFolder) ? programFolder : UserConfigFolderName();
}

std::filesystem::path WorkFolder(const std::filesystem::path& programFolder) {
  return KeepsFilesBeside(programFolder) ? programFolder : UserConfigFolder();
}

std::filesystem::path SettingsFileToRead(const std::filesystem::path& programFolder) {
  const std::filesystem::path work = WorkFolderName(programFolder);
  const std::filesystem::path own = work.empty() ? work : work / kSettingsFileName;
  if (IsExistingFile(own) || IsInstalledProgramFolder(programFolder)) return own;
  return programFolder / kSettingsFileName;
}

void SaveActualSettings(const EditControl& edit, const std::filesystem::path& programFolder,
                        SettingsHost& host) {
  if (edit.text.empty()) {
    host.ShowPlain("No settings to save.");
    return;
  }
  SaveComponentToFile(edit, WorkFolder(programFolder) / kSettingsFileName);
  host.ShowPlain("Settings had been saved and will be load automatically after restart.");
}

void LoadSettingsFromFile(EditControl& edit, const std::filesystem::path& programFolder,
                          SettingsHost& host) {
  const std::filesystem::path file = SettingsFileToRead(programFolder);
  if (!IsExistingFile(file)) {
    host.ShowError("Settingfile doesn`t exist yet.");
    return;
  }
  LoadComponentFromFile(edit, file);
}

void SaveProfile(const ListViewControl& list, SettingsHost& host) {
  const std::optional<std::string> file = host.ChooseFileToSave(kSaveProfileDialog);
  if (!file || file->empty()) return;
  SaveComponentToFile(list, PathFromUtf8(*file));
}

bool LoadProfile(ListViewControl& list, SettingsHost& host) {
  if (host.AskQuestion("Do you really want to load an existing profile?") == BoxAnswer::kNo) {
    return false;
  }
  const std::optional<std::string> file = host.ChooseFileToOpen(kOpenProfileDialog);
  if (!file) return false;
  if (!IsExistingFile(PathFromUtf8(*file))) {
    host.ShowError("File doesn`t exist. Cant load profile.");
    return false;
  }
  LoadComponentFromFile(list, PathFromUtf8(*file));
  // The rule stays (those tags write nothing), but a profile that drops tags silently is
  // the user's to hear of.
  if (const std::string warning = UnknownTargetsWarning(list.rows); !warning.empty()) host.ShowInformation(warning);
  return true;
}

void LoadStartupSettings(EditControl& edit, const std::filesystem::path& programFolder,
                         SettingsHost& host) {
  const std::filesystem::path file = SettingsFileToRead(programFolder);
  if (!IsExistingFile(file)) {
    if (host.ShowInformation("Please choose TreeTagger-File at Controls-Panel first bevor "
                             "choosing source- and target folder!") == BoxAnswer::kOk) {
      host.ShowControlsPage();
    }
    return;
  }
  LoadComponentFromFile(edit, file);
  if (IsExistingFile(PathFromUtf8(edit.text)) &&
      edit.text.find(TaggerExecutableName()) != std::string::npos) {
    return;
  }
  edit.text.clear();
  if (host.ShowInformation("Attention! Did not find TreeTagger-Exefile in the path given with "
                           "the saved settings. Please choose the correct TreeTagger-File "
                           "first!") == BoxAnswer::kOk) {
    host.ShowControlsPage();
  }
}

}  // namespace lexmora
