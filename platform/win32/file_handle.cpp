#include "../file_handle.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "../error.h"
#include "system_error.h"

namespace lexmora {

FileHandle OpenForReading(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw CannotOpenError(path, EISDIR);
  FileHandle file(_wfopen(path.c_str(), L"rb"));
  if (!file) throw CannotOpenError(path, errno);
  return file;
}

FileHandle OpenRegularFile(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, so that it is refused as a folder and
  // not as "access denied". Opening never waits: a pipe without a free instance fails at
  // once, and a device (NUL, CON, COM1) is refused before anything is read from it. The
  // handle is not inheritable, so no child program holds the file open.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw CannotOpenError(path, ReasonOf(GetLastError()));
  const DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info;
  const bool isFolder = type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) != 0 &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (type != FILE_TYPE_DISK || isFolder) {
    CloseHandle(handle);
    throw NotRegularFileError(path, isFolder                    ? "a folder"
                                    : type == FILE_TYPE_PIPE    ? "a pipe"
                                    : type == FILE_TYPE_CHAR    ? "a device"
                                                                : "of another kind");
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    CloseHandle(handle);
    throw CannotOpenError(path, error);
  }
  FileHandle file(_fdopen(fd, "rb"));
  if (!file) {
    const int error = errno;
    _close(fd);  // closes the handle too
    throw CannotOpenError(path, error);
  }
  return file;
}

FileHandle CreateNewFile(const std::filesystem::path& path) {
  // CREATE_NEW fails on any name that exists; FILE_FLAG_OPEN_REPARSE_POINT makes sure a
  // link (a dangling one too) counts as such a name and is never resolved to create its
  // target. The handle is not inheritable, so no child program holds the file open.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder (or a file being deleted) of that name gives "access denied", not "exists".
    const bool taken = error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const int errorNumber = taken ? EEXIST : ErrnoFromSystemError(error);
    errno = errorNumber != 0 ? errorNumber : EIO;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (fd < 0) {
    const int error = errno;
    CloseHandle(handle);
    errno = error;
    return nullptr;
  }
  FileHandle file(_fdopen(fd, "wb"));
  if (!file) {
    const int error = errno;
    _close(fd);  // closes the handle too
    errno = error;
  }
  return file;
}

HeldFolder::HeldFolder(const std::filesystem::path& folder) : folder_(folder) {
  // Without FILE_SHARE_DELETE nobody may rename or delete the folder while it is held,
  // so its path keeps naming it and writes by path reach it.
  const HANDLE handle = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw CannotOpenError(folder, ErrnoFromSystemError(GetLastError()));
  handle_ = reinterpret_cast<std::intptr_t>(handle);
}

HeldFolder::~HeldFolder() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

FileId HeldFolder::Id() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) {
    throw CannotOpenError(folder_, ErrnoFromSystemError(GetLastError()));
  }
  return FileId{info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

FileHandle OpenRegularFileIn(const std::filesystem::path& folder, const std::filesystem::path& name) {
  return OpenRegularFile(folder / name);  // a held folder cannot be renamed: its path reaches it
}

FileHandle CreateNewFileIn(const std::filesystem::path& folder, const std::filesystem::path& name) {
  return CreateNewFile(folder / name);
}

std::error_code RenameIn(const std::filesystem::path& folder, const std::filesystem::path& from,
                         const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(folder / from, folder / to, ec);
  return ec;
}

bool CreateFolderIn(const std::filesystem::path& folder, const std::filesystem::path& name, std::error_code& ec) {
  return std::filesystem::create_directory(folder / name, ec);
}

bool RemoveIn(const std::filesystem::path& folder, const std::filesystem::path& name) {
  std::error_code ec;
  return std::filesystem::remove(folder / name, ec);
}

FolderEntry EntryIn(const std::filesystem::path& folder, const std::filesystem::path& name, bool followLink) {
  std::error_code ec;
  const std::filesystem::path path = folder / name;
  const auto status = followLink ? std::filesystem::status(path, ec) : std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::none) return {};
  const bool file = status.type() == std::filesystem::file_type::regular;
  return {status.type(), file ? std::filesystem::file_size(path, ec) : 0};
}

bool IsLinkToAProcessStream(const std::filesystem::path&) { return false; }

std::optional<FileId> FileIdOf(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders as well; reading attributes needs no share
  // the file's other holders could deny. The file index is 64 bits wide as this call
  // gives it; volumes with 128-bit identities (ReFS) may in principle repeat it.
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace lexmora
