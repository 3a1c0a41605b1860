#include "source_files.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/folders.h"

namespace lexmora {
namespace {

bool IsTextName(const std::string& name) {
  return name.size() > 4 && AsciiLower(name.substr(name.size() - 4)) == ".txt";
}

// As the file list shows names: letter case aside, then byte for byte.
void SortAsShown(std::vector<std::string>& names) {
  std::ranges::sort(names, [](const std::string& a, const std::string& b) {
    const std::string la = AsciiLower(a), lb = AsciiLower(b);
    return la != lb ? la < lb : a < b;
  });
}

// The texts of folder, and with below those of its subfolders, each name after prefix.
void AddSourceFiles(const std::filesystem::path& folder, const std::string& prefix, bool below,
                    const std::filesystem::path& skipped, std::vector<std::string>& names) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = Utf8Path(it->path().filename());
    std::error_code kind;
    if (IsHiddenOrSystem(it->path())) continue;
    if (it->is_regular_file(kind)) {
      if (IsTextName(name)) names.push_back(prefix + name);
      continue;
    }
    if (!below || it->is_symlink(kind) || !it->is_directory(kind)) continue;
    if (name.starts_with("tagged_cl_") || name.starts_with("tagged_plaintext_")) continue;
    if (!skipped.empty() && std::filesystem::equivalent(it->path(), skipped, kind)) continue;
    AddSourceFiles(it->path(), prefix + name + "/", below, skipped, names);
  }
}

}  // namespace

std::vector<std::string> ListSourceFiles(const std::string& folder) {
  std::vector<std::string> names;
  AddSourceFiles(PathFromUtf8(folder), "", false, {}, names);
  SortAsShown(names);
  return names;
}

std::vector<std::string> ListSourceFilesBelow(const std::string& folder, const std::string& skipped) {
  std::vector<std::string> names;
  AddSourceFiles(PathFromUtf8(folder), "", true, skipped.empty() ? std::filesystem::path() : PathFromUtf8(skipped), names);
  SortAsShown(names);
  return names;
}

int SubfoldersWithSources(const std::string& folder, const std::string& skipped) {
  std::set<std::string> folders;
  for (const std::string& name : ListSourceFilesBelow(folder, skipped)) {
    if (const std::size_t slash = name.find('/'); slash != std::string::npos) folders.insert(name.substr(0, slash));
  }
  return static_cast<int>(folders.size());
}

std::string TextNameOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? "tf_" + file : file.substr(0, slash + 1) + "tf_" + file.substr(slash + 1);
}

}  // namespace lexmora
