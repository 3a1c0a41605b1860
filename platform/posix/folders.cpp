#include "../folders.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "../error.h"

namespace lexmora {

bool DeleteFolderTree(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec))) return false;
  std::filesystem::remove_all(folder, ec);  // removes links, never what they point to
  return !ec;
}

void OpenFolder(const std::filesystem::path& folder) {
  // Double fork: the file manager is nobody's child to wait for.
  const std::string target = folder.string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (fork() == 0) {
      setsid();
      execlp("xdg-open", "xdg-open", target.c_str(), static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  if (pid > 0) {
    int status;
    waitpid(pid, &status, 0);
  }
}

namespace {

// $HOME, else the account's home folder: a job started by cron or a service manager,
// or through "env -i", may have no HOME. Empty when neither names a folder.
std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  const struct passwd* account = getpwuid(getuid());
  if (account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/') return account->pw_dir;
  return {};
}

}  // namespace

std::filesystem::path UserConfigFolderName() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "lexmora";
  const std::filesystem::path home = HomeFolder();
  return home.empty() ? home : home / ".config" / "lexmora";
}

std::filesystem::path UserConfigFolder() {
  const std::filesystem::path folder = UserConfigFolderName();
  if (folder.empty()) {
    // The window's words are German, as its other errors about files and folders are.
    throw Error("Kein Ordner für die Einstellungen: HOME ist nicht gesetzt, und das Konto hat keinen "
                "Home-Ordner. Setzen Sie HOME oder XDG_CONFIG_HOME auf einen Ordner, in den Sie schreiben dürfen",
                "no folder for settings: HOME is not set and the account has no home folder; "
                "set HOME or XDG_CONFIG_HOME to a folder you may write");
  }
  std::error_code ec;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (const std::filesystem::path home = HomeFolder();
      (config == nullptr || config[0] != '/') && !std::filesystem::is_directory(home, ec)) {
    throw Error("Der Ordner für die Einstellungen \"" + Utf8Path(folder) + "\" kann nicht erstellt werden: der "
                "Home-Ordner \"" + Utf8Path(home) + "\" existiert nicht. Setzen Sie HOME oder XDG_CONFIG_HOME auf "
                "einen Ordner, in den Sie schreiben dürfen",
                "cannot create the folder for settings " + Utf8Path(folder) + ": the home folder " +
                Utf8Path(home) + " does not exist; set HOME or XDG_CONFIG_HOME to a folder you may write");
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    throw Error("Der Ordner für die Einstellungen \"" + Utf8Path(folder) + "\" kann nicht erstellt werden. " +
                    ec.message() + ". Setzen Sie XDG_CONFIG_HOME auf einen Ordner, in den Sie schreiben dürfen",
                "cannot create the folder for settings " + Utf8Path(folder) + ": " + ec.message() +
                    "; set XDG_CONFIG_HOME to a folder you may write");
  }
  return folder;
}

const char* UserFilePlaceInWords() {
  return "in the user's configuration folder, $XDG_CONFIG_HOME/lexmora\n"
         "(~/.config/lexmora when XDG_CONFIG_HOME is not set); a copy of the program outside\n"
         "/usr and /opt keeps it beside itself when that folder may be written";
}

bool IsInstalledProgramFolder(const std::filesystem::path& programFolder) {
  const std::filesystem::path folder = programFolder.lexically_normal();
  auto it = folder.begin();
  if (it == folder.end() || *it != "/" || ++it == folder.end()) return false;
  return *it == "usr" || *it == "opt";
}

std::filesystem::path SystemConfigFolder(const std::filesystem::path& programFolder) {
  return IsInstalledProgramFolder(programFolder) ? std::filesystem::path("/etc/lexmora") : std::filesystem::path();
}

std::filesystem::path UserTemporaryFolder() {
  const char* temporary = std::getenv("TMPDIR");
  const std::filesystem::path folder = std::filesystem::path(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp") /
                                       ("lexmora-" + std::to_string(getuid()));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw CannotCreateError(folder, errno);
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) throw CannotCreateError(folder, errno);
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 0077) != 0) {
    throw CannotCreateError(folder, EPERM);
  }
  return folder;
}

std::string UtcTimeText(std::time_t moment) {
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string IsoDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string ShortDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = {};
  locale_t userTime = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (userTime == static_cast<locale_t>(0)) userTime = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
  strftime_l(text, sizeof text, "%x", &local, userTime);
  freelocale(userTime);
  return text;
}

}  // namespace lexmora

namespace lexmora {

bool IsHiddenOrSystem(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

}  // namespace lexmora
