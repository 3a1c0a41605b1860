#pragma once
// Folder services the corpus run needs from the system.
#include <ctime>
#include <filesystem>
#include <string>

namespace lexmora {

// Deletes the folder with everything in it, without confirmation or recycle bin
// (SHFileOperationW on Windows). On POSIX symbolic links inside are removed, never
// followed. Returns whether the deletion succeeded.
bool DeleteFolderTree(const std::filesystem::path& folder);

// Opens the folder in the system's file manager (the Explorer on Windows, xdg-open on
// POSIX); does not wait and reports nothing.
void OpenFolder(const std::filesystem::path& folder);

// Today's date in the user's short date format (e.g. "15.12.2026" or "12/15/26").
std::string ShortDateText();

// Today's local date in ISO 8601, whatever the user's format: "2026-12-15" (sorts as
// dates do).
std::string IsoDateText();

// A moment as UTC in ISO 8601: "2026-12-15T06:30:00Z".
std::string UtcTimeText(std::time_t moment);

// The user's own folder for the program's settings and work files, by name only, nothing
// created: $XDG_CONFIG_HOME/lexmora, else ~/.config/lexmora, the home folder being $HOME
// or, when that is unset, the account's own (POSIX); %APPDATA%\Lexmora (Windows). Empty
// when no such folder can be named (no home folder at all). Never throws.
std::filesystem::path UserConfigFolderName();
// The same folder, created when missing, for a command that writes there. A missing home
// folder is never created (it is the administrator's to make). Throws Error with a
// message that names the folder and says what to set.
std::filesystem::path UserConfigFolder();

// Where the program keeps a file of the user's (settings.dat), in the words of the help
// (lines of up to 80 characters after "settings.dat lies "), which the man page repeats:
// this system's folders only (UserConfigFolderName, IsInstalledProgramFolder).
const char* UserFilePlaceInWords();

// Whether the folder of a program is one of an installation that the package manager or
// the administrator owns, where no program writes files of its own, whoever runs it: a
// folder under /usr (/usr/local included) or /opt on POSIX. Never on Windows, where the
// folder's being writable decides (an installation under Program Files is not; a
// per-user one in the user's AppData is the user's own). Only the path is looked at.
bool IsInstalledProgramFolder(const std::filesystem::path& programFolder);

// The folder of an installed program's configuration files, which the package manager
// keeps as the administrator edited them across upgrades: /etc/lexmora for a program of
// an installation (IsInstalledProgramFolder); empty for any other program, and always on
// Windows, where a program keeps what it reads beside itself. By name only.
std::filesystem::path SystemConfigFolder(const std::filesystem::path& programFolder);

// A folder of the user's own for files that live as long as a run: on POSIX
// "lexmora-<uid>" in $TMPDIR or /tmp, mode 0700, refused unless it is a folder (not a
// link) that the user owns, since others may write /tmp; on Windows "Lexmora" in the
// user's temporary folder. Throws the "cannot be created" error.
std::filesystem::path UserTemporaryFolder();

}  // namespace lexmora

namespace lexmora {

// Whether a file or folder is hidden or a system entry (its attributes on Windows; a
// name beginning with "." on POSIX).
bool IsHiddenOrSystem(const std::filesystem::path& path);

}  // namespace lexmora
