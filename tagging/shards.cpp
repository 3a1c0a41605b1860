#include "shards.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <queue>
#include <utility>

#include "file_facts.h"
#include "paths.h"
#include "platform/error.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

std::uintmax_t SizeOf(const std::string& folder, const std::string& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(PathFromUtf8(JoinPath(folder, file)), ec);
  return ec ? 0 : size;
}

}  // namespace

std::size_t PartsWithFiles(std::size_t files, int n) { return std::min(static_cast<std::size_t>(n), files); }

std::vector<std::string> ShardOf(const std::string& folder, const std::vector<std::string>& files, int k, int n) {
  const std::size_t parts = PartsWithFiles(files.size(), n);
  if (static_cast<std::size_t>(k) > parts) return {};
  struct Sized {
    std::uintmax_t size;
    std::size_t index;  // in the file list
  };
  std::vector<Sized> bySize;
  for (std::size_t i = 0; i < files.size(); ++i) {
    bySize.push_back({SizeOf(folder, files[i]), i});
  }
  std::ranges::sort(bySize, [&](const Sized& a, const Sized& b) {
    return a.size != b.size ? a.size > b.size : files[a.index] < files[b.index];
  });
  using Load = std::pair<std::uintmax_t, std::size_t>;  // bytes so far, part
  std::priority_queue<Load, std::vector<Load>, std::greater<>> lightest;
  for (std::size_t part = 0; part < parts; ++part) lightest.push({0, part});
  std::vector<std::size_t> mine;
  for (const Sized& file : bySize) {
    const auto [load, part] = lightest.top();
    lightest.pop();
    if (part == static_cast<std::size_t>(k - 1)) mine.push_back(file.index);
    lightest.push({load + file.size + 1, part});  // an empty file still counts
  }
  std::ranges::sort(mine);  // in the file list's order
  std::vector<std::string> names;
  for (const std::size_t index : mine) names.push_back(files[index]);
  return names;
}

std::string FileListFingerprint(const std::string& folder, const std::vector<std::string>& files) {
  std::string list;
  for (const std::string& file : files) list += file + '\t' + std::to_string(SizeOf(folder, file)) + '\n';
  return ContentHash(list);
}

}  // namespace lexmora
