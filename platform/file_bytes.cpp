#include <cerrno>
#include <random>

#include "error.h"
#include "file_handle.h"

namespace lexmora {

void WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
    throw CannotCreateError(path, errno);
  }
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  FileHandle file = OpenForReading(path);
  std::string bytes;
  char buffer[1 << 14];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get())) throw CannotOpenError(path, errno);
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp" + std::to_string(std::random_device{}() % 1000000);
  try {
    FileHandle file = CreateForWriting(temporary);
    WriteAll(file.get(), bytes, temporary);
  } catch (const Error&) {
    const int error = errno;
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw CannotCreateError(path, error);
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw CannotCreateError(path, ec);
  }
}

}  // namespace lexmora
