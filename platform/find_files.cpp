#include "find_files.h"

#include <filesystem>

#include "ascii.h"
#include "error.h"
#include "process.h"

namespace lexmora {
namespace {

bool Matches(std::string_view name, std::string_view mask) {
  if (mask.empty()) return name.empty();
  if (mask.front() == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip) {
      if (Matches(name.substr(skip), mask.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (mask.front() != '?' && AsciiLower(mask.front()) != AsciiLower(name.front())) return false;
  return Matches(name.substr(1), mask.substr(1));
}

// Returns false when the search is to stop.
bool Search(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
            bool includeSubFolders, const std::function<bool(const std::string&)>& visit, FileKinds kinds) {
  if (visit && !visit(folder)) return false;
  namespace fs = std::filesystem;
  std::vector<std::string> subFolders;
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    if (fs::is_directory(status)) {
      subFolders.push_back(folder + name + PathSeparator());
    } else if (Matches(name, mask) && (kinds == FileKinds::kAny || IsExecutableFile(it->path()))) {
      list.push_back(folder + name);
    }
  }
  if (!includeSubFolders) return true;
  for (const std::string& sub : subFolders) {
    if (!Search(sub, mask, list, true, visit, kinds)) return false;
  }
  return true;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) { return Matches(name, mask); }

void FindFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
               bool includeSubFolders, bool clearFirst,
               const std::function<bool(const std::string& folder)>& visit, FileKinds kinds) {
  if (clearFirst) list.clear();
  if (folder.empty()) return;
  const std::string start = folder.back() == PathSeparator() ? folder : folder + PathSeparator();
  Search(start, mask, list, includeSubFolders, visit, kinds);
}

}  // namespace lexmora
