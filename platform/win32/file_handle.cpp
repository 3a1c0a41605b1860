#include "../file_handle.h"

#include <cerrno>

#include "../error.h"

namespace lexmora {

FileHandle OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw CannotOpenError(path, EISDIR);
  FileHandle file(_wfopen(path.c_str(), L"rb"));
  if (!file) throw CannotOpenError(path, errno);
  return file;
}

FileHandle CreateForWriting(const std::filesystem::path& path) {
  FileHandle file(_wfopen(path.c_str(), L"wb"));
  if (!file) throw CannotCreateError(path, errno);
  return file;
}

void WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    throw CannotCreateError(path, errno);
  }
}

}  // namespace lexmora
