#include "../file_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "../error.h"
#include "held_folders.h"

namespace lexmora {

struct ClaimedFile::Handle {
  int fd;
  ~Handle() { close(fd); }  // closing the last descriptor ends the flock
};

ClaimedFile::ClaimedFile(std::filesystem::path path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

ClaimedFile::~ClaimedFile() = default;

std::unique_ptr<ClaimedFile> ClaimedFile::TryClaim(const std::filesystem::path& path) {
  // A holder that ends removes the file and then lets go: the file we opened may be gone
  // from its folder by the time we hold it, so the claim counts only for the file that
  // still has the name.
  const auto [at, name] = Reach(path.parent_path(), path.filename());
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = openat(at, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ELOOP) return nullptr;
    if (fd < 0) throw CannotCreateError(path, errno);
    std::unique_ptr<Handle> handle(new Handle{fd});
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return nullptr;
      throw CannotCreateError(path, errno);
    }
    struct stat held, named;
    if (fstat(fd, &held) != 0) throw CannotCreateError(path, errno);
    if (fstatat(at, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
      continue;
    }
    if (!S_ISREG(held.st_mode) || held.st_nlink != 1) return nullptr;
    return std::unique_ptr<ClaimedFile>(new ClaimedFile(path, std::move(handle)));
  }
  return nullptr;
}

void ClaimedFile::Write(std::string_view bytes) {
  if (ftruncate(handle_->fd, 0) != 0) throw CannotCreateError(path_, errno);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = pwrite(handle_->fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) throw CannotCreateError(path_, wrote < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(wrote);
  }
}

void ClaimedFile::Remove() {
  const auto [at, name] = Reach(path_.parent_path(), path_.filename());
  unlinkat(at, name.c_str(), 0);
}

}  // namespace lexmora
