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

FileHandle OpenRegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; O_NOCTTY: a
  // terminal never becomes the process's own.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw CannotOpenError(path, errno);
  struct stat info;
  const int statError = fstat(fd, &info) != 0 ? errno : 0;
  if (statError != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    if (statError != 0) throw CannotOpenError(path, statError);
    const mode_t type = info.st_mode;
    throw NotRegularFileError(path, S_ISDIR(type)                    ? "a folder"
                                    : S_ISFIFO(type)                 ? "a FIFO"
                                    : S_ISCHR(type) || S_ISBLK(type) ? "a device"
                                    : S_ISSOCK(type)                 ? "a socket"
                                                                     : "of another kind");
  }
  // Reads block as usual (the flag means nothing for a regular file, but is not kept).
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FileHandle file(fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    close(fd);
    throw CannotOpenError(path, error);
  }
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
