#include "../file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "../error.h"

namespace lexmora {

FileHandle OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw CannotOpenError(path, EISDIR);
  FileHandle file(std::fopen(path.c_str(), "rbe"));
  if (!file) throw CannotOpenError(path, errno);
  return file;
}

FileHandle CreateNewFile(const std::filesystem::path& path) {
  // O_EXCL: a name that exists, a dangling link included, is never opened.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FileHandle file(fdopen(fd, "wb"));
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

std::optional<FileId> FileIdOf(const std::filesystem::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace lexmora
