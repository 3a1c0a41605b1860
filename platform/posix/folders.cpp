#include "../folders.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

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
