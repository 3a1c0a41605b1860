#include "source_list.h"

#include <filesystem>
#include <set>

#include "arguments.h"
#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/find_files.h"
#include "tagging/paths.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

std::vector<std::string> SourceFilesFrom(const std::string& listFile, const std::string& sourceFolder,
                                         bool inSubfolders) {
  const fs::path list = PathFromUtf8(listFile);
  std::error_code ec;
  if (!fs::is_regular_file(list, ec)) {
    throw UsageError("--files-from " + Shown(listFile) + ": " + (fs::exists(list, ec) ? "not a file" : "no such file"));
  }
  std::string bytes = ReadRegularFileHead(list, kFileListLimit + 1);
  if (bytes.size() > kFileListLimit) {
    throw UsageError("--files-from " + Shown(listFile) + ": larger than the " + std::to_string(kFileListLimit >> 20) +
                     " MB a file list may have");
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::vector<std::string> names;
  std::set<std::string> seen;
  std::size_t lineNumber = 0;
  for (std::size_t from = 0; from < bytes.size();) {
    std::size_t end = bytes.find('\n', from);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(from, end - from);
    from = end + 1;
    ++lineNumber;
    if (line.ends_with('\r')) line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const auto refuse = [&](const std::string& why) {
      return UsageError(Shown(listFile, false) + ", line " + std::to_string(lineNumber) + ": \"" + Shown(line, false) +
                        "\" " + why);
    };
    const fs::path given = PathFromUtf8(line);
    const fs::path name = given.lexically_normal();
    if (given.has_root_name() || given.has_root_directory() || name.empty() || *name.begin() == "..") {
      throw refuse("leaves SOURCE (names are relative to it)");
    }
    if (!name.has_filename() || (!inSubfolders && std::distance(name.begin(), name.end()) != 1)) {
      throw refuse("is in a subfolder of SOURCE, which a run reads only with --recursive");
    }
    std::string bare;
    for (const fs::path& part : name) {
      if (!bare.empty()) bare += '/';
      bare += Utf8Path(part);
    }
    if (bare.size() <= 4 || AsciiLower(bare.substr(bare.size() - 4)) != ".txt") throw refuse("is not a *.txt file");
    // A folder on the way that is a link may lead out of SOURCE: refused, as --recursive
    // does not enter one.
    std::string folder = sourceFolder;
    for (auto part = name.begin(); std::next(part) != name.end(); ++part) {
      folder = JoinPath(folder, Utf8Path(*part));
      if (fs::is_symlink(PathFromUtf8(folder), ec)) throw refuse("lies in a folder that is a link, which may leave SOURCE");
    }
    const fs::path path = PathFromUtf8(JoinPath(sourceFolder, bare));
    if (!fs::exists(path, ec)) throw refuse("does not exist in SOURCE");
    if (!fs::is_regular_file(path, ec)) throw refuse("is not a file");
    if (seen.insert(bare).second) names.push_back(bare);
  }
  if (names.empty()) throw UsageError("--files-from " + Shown(listFile) + ": names no file");
  return names;
}

}  // namespace lexmora::cli
