#include "../folders.h"

#include <langinfo.h>
#include <locale.h>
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

std::filesystem::path UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder;
  if (config != nullptr && config[0] == '/') {
    folder = std::filesystem::path(config) / "lexmora";
  } else if (home != nullptr && home[0] != '\0') {
    folder = std::filesystem::path(home) / ".config" / "lexmora";
  } else {
    throw CannotCreateError("~/.config/lexmora", ENOENT);
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw CannotCreateError(folder, ec);
  return folder;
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
