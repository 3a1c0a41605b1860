#pragma once
// The commands that save and load settings.dat and the profiles, and the settings check
// at start, as the window's buttons run them. Errors of the files and the format are
// thrown as Error for the caller to report; the commands' own messages go to the host.
#include <filesystem>
#include <optional>
#include <string>

#include "control_files.h"
#include "message_boxes.h"

namespace lexmora {

inline constexpr const char* kSettingsFileName = "settings.dat";

struct FileDialog {
  std::string title;
  std::string fileName;
  std::string filter;            // "Name|*.ext"
  std::string defaultExtension;  // added to a name typed without one
};

class SettingsHost : public MessageBoxes {
 public:
  // The chosen file's full path, or nothing when the dialog was cancelled.
  virtual std::optional<std::string> ChooseFileToSave(const FileDialog& dialog) = 0;
  virtual std::optional<std::string> ChooseFileToOpen(const FileDialog& dialog) = 0;
  // Makes the "Controls" page the active one.
  virtual void ShowControlsPage() = 0;
};

// The folder of settings.dat and the preview's work files: the program's folder when it
// may be written and belongs to no installation (a portable copy or a build keeps
// everything beside the program), else the user's own configuration folder (a program
// installed under /usr or /opt never writes beside itself, not even run by root). Made
// when missing; throws Error, naming the folder, when it cannot be.
std::filesystem::path WorkFolder(const std::filesystem::path& programFolder);
// The same folder by name, for reading: nothing is created. Empty when the user has no
// such folder (no home folder). Throws nothing.
std::filesystem::path WorkFolderName(const std::filesystem::path& programFolder);
// settings.dat as it is read: the work folder's, or, for a program of no installation,
// the one beside the program while the user has saved none of their own. Empty when an
// installed program's user has no folder for settings.
std::filesystem::path SettingsFileToRead(const std::filesystem::path& programFolder);

// "Save actual settings": Edit1 into settings.dat in the work folder.
void SaveActualSettings(const EditControl& edit, const std::filesystem::path& programFolder,
                        SettingsHost& host);
// "Load settings from file": settings.dat into Edit1, unchecked.
void LoadSettingsFromFile(EditControl& edit, const std::filesystem::path& programFolder,
                          SettingsHost& host);
// "Save profile": the table into a file the user chooses.
void SaveProfile(const ListViewControl& list, SettingsHost& host);
// "Load profile": after a question, a file the user chooses into the table. Returns
// whether the table was replaced.
bool LoadProfile(ListViewControl& list, SettingsHost& host);
// At start: settings.dat into Edit1, and the path checked: it must name an existing
// file and contain the tagger's file name (exact case), else Edit1 is cleared.
void LoadStartupSettings(EditControl& edit, const std::filesystem::path& programFolder,
                         SettingsHost& host);

}  // namespace lexmora
