#include "../file_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "../error.h"
#include "held_folders.h"

namespace lexmora {

FileHandle OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw CannotOpenError(path, EISDIR);
  FileHandle file(std::fopen(path.c_str(), "rbe"));
  if (!file) throw CannotOpenError(path, errno);
  return file;
}

namespace {

// Opens the regular file at path, relative to the folder at (or AT_FDCWD), for reading;
// shown names it in errors.
FileHandle OpenRegularAt(int at, const std::filesystem::path& path, const std::filesystem::path& shown, int flags) {
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; O_NOCTTY: a
  // terminal never becomes the process's own.
  const int fd = openat(at, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
  if (fd < 0) throw CannotOpenError(shown, errno);
  struct stat info;
  const int statError = fstat(fd, &info) != 0 ? errno : 0;
  if (statError != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    if (statError != 0) throw CannotOpenError(shown, statError);
    const mode_t type = info.st_mode;
    throw NotRegularFileError(shown, S_ISDIR(type)                    ? "a folder"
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
    throw CannotOpenError(shown, error);
  }
  return file;
}

}  // namespace

FileHandle OpenRegularFile(const std::filesystem::path& path) { return OpenRegularAt(AT_FDCWD, path, path, 0); }

FileHandle CreateNewFile(const std::filesystem::path& path) { return CreateNewFileIn(path.parent_path(), path.filename()); }

namespace {

// The folders held open, by their path as writers name them.
std::mutex heldMutex;
std::multimap<std::string, int> held;

std::string HeldKey(const std::filesystem::path& folder) {
  std::string key = folder.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

}  // namespace

std::pair<int, std::filesystem::path> Reach(const std::filesystem::path& folder, const std::filesystem::path& name) {
  std::lock_guard lock(heldMutex);
  const auto it = held.find(HeldKey(folder));
  return it == held.end() ? std::pair{AT_FDCWD, folder / name} : std::pair{it->second, name};
}

HeldFolder::HeldFolder(const std::filesystem::path& folder) : folder_(folder.lexically_normal()) {
  if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();  // "a/b/"
  // Opened through its parent's handle when that is held.
  const auto [at, path] = Reach(folder_.parent_path(), folder_.filename());
  const int fd = openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw CannotOpenError(folder, errno);
  handle_ = fd;
  std::lock_guard lock(heldMutex);
  held.emplace(HeldKey(folder), fd);
}

HeldFolder::~HeldFolder() {
  {
    std::lock_guard lock(heldMutex);
    const auto [first, last] = held.equal_range(HeldKey(folder_));
    for (auto it = first; it != last; ++it) {
      if (it->second == handle_) {
        held.erase(it);
        break;
      }
    }
  }
  close(static_cast<int>(handle_));
}

FileHandle OpenRegularFileIn(const std::filesystem::path& folder, const std::filesystem::path& name) {
  const auto [at, path] = Reach(folder, name);
  return OpenRegularAt(at, path, folder / name, O_NOFOLLOW);
}

FileHandle CreateNewFileIn(const std::filesystem::path& folder, const std::filesystem::path& name) {
  const auto [at, path] = Reach(folder, name);
  // O_EXCL: a name that exists, a dangling link included, is never opened.
  const int fd = openat(at, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  FileHandle file(fdopen(fd, "wb"));
  if (!file) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

std::error_code RenameIn(const std::filesystem::path& folder, const std::filesystem::path& from,
                         const std::filesystem::path& to) {
  const auto [at, fromPath] = Reach(folder, from);
  const auto toPath = at == AT_FDCWD ? folder / to : to;
  if (renameat(at, fromPath.c_str(), at, toPath.c_str()) != 0) return {errno, std::generic_category()};
  return {};
}

bool CreateFolderIn(const std::filesystem::path& folder, const std::filesystem::path& name, std::error_code& ec) {
  const auto [at, path] = Reach(folder, name);
  ec.clear();
  if (mkdirat(at, path.c_str(), 0777) == 0) return true;
  if (errno != EEXIST) ec.assign(errno, std::generic_category());
  return false;
}

bool RemoveIn(const std::filesystem::path& folder, const std::filesystem::path& name) {
  const auto [at, path] = Reach(folder, name);
  return unlinkat(at, path.c_str(), 0) == 0;
}

FolderEntry EntryIn(const std::filesystem::path& folder, const std::filesystem::path& name, bool followLink) {
  using Type = std::filesystem::file_type;
  const auto [at, path] = Reach(folder, name);
  struct stat info;
  if (fstatat(at, path.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return {errno == ENOENT || errno == ENOTDIR ? Type::not_found : Type::unknown, 0};
  }
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  switch (info.st_mode & S_IFMT) {
    case S_IFREG: return {Type::regular, size};
    case S_IFDIR: return {Type::directory, 0};
    case S_IFLNK: return {Type::symlink, 0};
    case S_IFBLK: return {Type::block, 0};
    case S_IFCHR: return {Type::character, 0};
    case S_IFIFO: return {Type::fifo, 0};
    case S_IFSOCK: return {Type::socket, 0};
    default: return {Type::unknown, 0};
  }
}

bool IsLinkToAProcessStream(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
    if (ec) return false;
    at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
    const std::string text = at.string();
    if (text.starts_with("/proc/") || text.starts_with("/dev/fd/")) return true;
  }
  return false;
}

std::optional<FileId> FileIdOf(const std::filesystem::path& path) {
  const auto [at, name] = Reach(path.parent_path(), path.filename());
  struct stat info;
  if (fstatat(at, name.c_str(), &info, 0) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

FileId HeldFolder::Id() const {
  struct stat info {};
  if (fstat(static_cast<int>(handle_), &info) != 0) throw CannotOpenError(folder_, errno);
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace lexmora
