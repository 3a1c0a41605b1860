#include "../drives.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace lexmora {
namespace {

bool IsDiskFileSystem(const std::string& type) {
  static const char* const kDiskTypes[] = {"ext2", "ext3", "ext4",  "xfs",  "btrfs", "vfat", "exfat",
                                           "ntfs", "ntfs3", "fuseblk", "f2fs", "jfs",  "reiserfs",
                                           "zfs",  "hfsplus", "overlay"};
  return std::ranges::any_of(kDiskTypes, [&](const char* t) { return type == t; });
}

bool IsSystemArea(const std::string& mountPoint) {
  for (const char* area : {"/proc", "/sys", "/dev", "/run"}) {
    const std::string prefix = area;
    if (mountPoint == prefix || mountPoint.starts_with(prefix + "/")) return true;
  }
  return false;
}

// /proc/mounts writes blanks and other bytes in names as octal escapes ("\040").
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> FixedDriveRoots() {
  std::vector<std::string> roots = {"/"};
  std::ifstream mounts("/proc/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    fields >> device >> mountPoint >> type;
    mountPoint = Unescape(mountPoint);
    if (!IsDiskFileSystem(type) || IsSystemArea(mountPoint)) continue;
    if (std::ranges::find(roots, mountPoint) == roots.end()) roots.push_back(mountPoint);
  }
  std::sort(roots.begin() + 1, roots.end());
  return roots;
}

std::vector<std::string> DriveRoots() { return FixedDriveRoots(); }

bool IsFixedDrive(const std::string& root) {
  const std::vector<std::string> roots = FixedDriveRoots();
  return std::ranges::find(roots, root) != roots.end();
}

}  // namespace lexmora
