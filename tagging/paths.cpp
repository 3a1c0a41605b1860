/*
 * Joins and tests UTF-8 path texts and makes a date text fit for a folder name.
 */
#include "paths.h"

#include <cstring>

#include "platform/error.h"
#include "platform/process.h"

namespace lexmora {

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == PathSeparator()) return folder + name;
  return folder + PathSeparator() + name;
}

bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload turns a failed look-up into false instead of an exception.
  return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

bool IsExistingFolder(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder = PathFromUtf8(path);
  return folder.is_absolute() && std::filesystem::is_directory(folder, ec);
}

std::string RunStampFrom(std::string shortDate) {
  for (char& c : shortDate) {
    const auto byte = static_cast<unsigned char>(c);
    // Tested as unsigned, so UTF-8 bytes from 0x80 up stay, where a signed char would fall below
    // 0x20. "a.b/c" becomes "a_b_c".
    if (c == '.' || std::strchr("/\\:*?\"<>|", c) != nullptr || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return shortDate;
}

}  // namespace lexmora
