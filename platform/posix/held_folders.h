#pragma once
// The folders a HeldFolder holds open, for the POSIX calls that create, open, rename or
// remove a name in one of them.
#include <filesystem>
#include <utility>

namespace lexmora {

// The folder's descriptor and the bare name while the folder is held; else AT_FDCWD and
// the name made a path. A held folder stays open while writers may use it: its holder
// outlives them.
std::pair<int, std::filesystem::path> Reach(const std::filesystem::path& folder, const std::filesystem::path& name);

}  // namespace lexmora
