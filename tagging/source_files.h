#pragma once
#include <string>
#include <vector>

namespace lexmora {

// The names of the "*.txt" files of a folder, as the file list shows them: hidden and
// system files left out, sorted alphabetically (letter case aside). Empty for a folder
// that cannot be read.
std::vector<std::string> ListSourceFiles(const std::string& folder);

}  // namespace lexmora
