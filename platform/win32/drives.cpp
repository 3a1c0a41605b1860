/*
 * Builds drive roots such as "C:\", either by testing the type of each letter from C to H or by
 * decoding the system's bit mask of present drives.
 */
#include "../drives.h"

#include <windows.h>

#include "wide.h"

namespace lexmora {

bool IsFixedDrive(const std::string& root) { return GetDriveTypeW(Wide(root).c_str()) == DRIVE_FIXED; }

std::vector<std::string> FixedDriveRoots() {
  std::vector<std::string> roots;
  for (char letter = 'C'; letter <= 'H'; ++letter) {
    const std::string root = std::string(1, letter) + ":\\";
    if (IsFixedDrive(root)) roots.push_back(root);
  }
  return roots;
}

std::vector<std::string> DriveRoots() {
  std::vector<std::string> roots;
  const DWORD letters = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 is A, so a mask of 12 gives "C:\" and "D:\".
    if (letters & (DWORD{1} << i)) roots.push_back(std::string(1, char('A' + i)) + ":\\");
  }
  return roots;
}

}  // namespace lexmora
