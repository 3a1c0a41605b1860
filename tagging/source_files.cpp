#include "source_files.h"

#include <algorithm>
#include <filesystem>

#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/folders.h"

namespace lexmora {
std::vector<std::string> ListSourceFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    if (!it->is_regular_file(ec) || IsHiddenOrSystem(it->path())) continue;
    if (name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".txt") names.push_back(name);
  }
  std::ranges::sort(names, [](const std::string& a, const std::string& b) {
    const std::string la = AsciiLower(a), lb = AsciiLower(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

}  // namespace lexmora
