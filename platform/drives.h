#pragma once
// The drives the program offers and searches.
#include <string>
#include <vector>

namespace lexmora {

// Roots of the fixed local disks: on Windows the drive letters whose type is fixed
// ("C:\"); on POSIX the mount points of local disk file systems, "/" first (no /proc,
// /sys, /dev, network or pseudo file systems).
std::vector<std::string> FixedDriveRoots();

// Roots of every drive the system has, as a drive box lists them: on Windows each drive
// letter in use ("C:\", "Z:\"), whatever its kind; on POSIX the fixed roots.
std::vector<std::string> DriveRoots();

// Whether a root from the candidate list is a fixed local disk.
bool IsFixedDrive(const std::string& root);

}  // namespace lexmora
