#include "../file_handle.h"

#include <cerrno>

#include "../error.h"

namespace lexmora {

FileHandle OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw CannotOpenError(path, EISDIR);
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) throw CannotOpenError(path, errno);
  return file;
}

FileHandle CreateForWriting(const std::filesystem::path& path) {
  FileHandle file(std::fopen(path.c_str(), "wb"));
  if (!file) throw CannotCreateError(path, errno);
  return file;
}

}  // namespace lexmora
