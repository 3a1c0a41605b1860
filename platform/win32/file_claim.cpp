#include "../file_claim.h"

#include <windows.h>

#include <algorithm>

#include "../error.h"
#include "system_error.h"

namespace lexmora {
namespace {

// The claimed byte: far beyond any content the file will ever have, so that the lock
// never keeps anyone from reading or writing the file itself (cmd.exe reads a batch we
// hold). Windows allows locks past the end of a file.
constexpr DWORD kClaimOffsetLow = 0;
constexpr DWORD kClaimOffsetHigh = 0x7FFFFFFF;
constexpr int kAttempts = 8;

OVERLAPPED ClaimedRange() {
  OVERLAPPED range{};
  range.Offset = kClaimOffsetLow;
  range.OffsetHigh = kClaimOffsetHigh;
  return range;
}

Error CannotCreate(const std::filesystem::path& path, DWORD error) {
  return CannotCreateError(path, ReasonOf(error));
}

bool IsLink(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What the name itself stands for now (a link is not followed); false when it names
// nothing that can be opened, such as a file being deleted.
bool NamedFileInformation(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  return known;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

struct ClaimedFile::Handle {
  explicit Handle(HANDLE opened) : handle(opened) {}
  Handle(const Handle&) = delete;  // one owner closes it
  Handle& operator=(const Handle&) = delete;
  HANDLE handle;
  bool claimed = false;
  ~Handle() {
    if (claimed) {
      OVERLAPPED range = ClaimedRange();
      UnlockFileEx(handle, 0, 1, 0, &range);
    }
    CloseHandle(handle);  // would end the lock as well, though not at once
  }
};

ClaimedFile::ClaimedFile(std::filesystem::path path, std::unique_ptr<Handle> handle)
    : path_(std::move(path)), handle_(std::move(handle)) {}

ClaimedFile::~ClaimedFile() = default;

std::unique_ptr<ClaimedFile> ClaimedFile::TryClaim(const std::filesystem::path& path) {
  // A holder that ends removes the file and then lets go: the file we opened may be gone
  // from its folder (or, on systems that keep the name until the last handle goes,
  // waiting to go, which refuses every open) by the time we hold it, so the claim counts
  // only for the file that still has the name, and a refused open is tried again a few
  // times before it counts as a failure.
  DWORD lastError = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(attempt) * 5);
    // Opened for writing once, so that a file we could not write is refused here; held
    // with read access alone, since whoever opens the file meanwhile may deny others the
    // right to write it (CreateProcessW does so when it starts a batch). Everything is
    // shared: a holder that removes the file does so while its handle is open.
    const HANDLE writable = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (writable == INVALID_HANDLE_VALUE) {
      lastError = GetLastError();
      if (IsLink(path)) return nullptr;
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw CannotCreateError(path, EISDIR);
      }
      if (lastError == ERROR_ACCESS_DENIED || lastError == ERROR_SHARING_VIOLATION) continue;
      throw CannotCreate(path, lastError);
    }
    const HANDLE opened = ReOpenFile(writable, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    const DWORD reopenError = GetLastError();
    CloseHandle(writable);
    if (opened == INVALID_HANDLE_VALUE) throw CannotCreate(path, reopenError);
    auto handle = std::make_unique<Handle>(opened);
    BY_HANDLE_FILE_INFORMATION held;
    if (!GetFileInformationByHandle(opened, &held)) throw CannotCreate(path, GetLastError());
    if ((held.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return nullptr;

    OVERLAPPED range = ClaimedRange();
    if (!LockFileEx(opened, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
      const DWORD error = GetLastError();
      if (error == ERROR_LOCK_VIOLATION) return nullptr;
      throw CannotCreate(path, error);
    }
    handle->claimed = true;

    BY_HANDLE_FILE_INFORMATION named;
    if (!NamedFileInformation(path, named) || !SameFile(held, named)) {
      lastError = ERROR_SUCCESS;
      continue;
    }
    // Read again now that we hold it: the count of names may have changed meanwhile.
    if (!GetFileInformationByHandle(opened, &held)) throw CannotCreate(path, GetLastError());
    if (held.nNumberOfLinks != 1) return nullptr;
    return std::unique_ptr<ClaimedFile>(new ClaimedFile(path, std::move(handle)));
  }
  // A name that kept refusing to be opened for writing is a read-only file or one we may
  // not write (or a removal that never ends); a file that kept being replaced under us
  // is left to its other holders.
  if (lastError != ERROR_SUCCESS) throw CannotCreate(path, lastError);
  return nullptr;
}

void ClaimedFile::Write(std::string_view bytes) {
  // Reopened through the handle, never the name: the very file we hold, whatever has
  // the name by now.
  const HANDLE handle = ReOpenFile(handle_->handle, GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (handle == INVALID_HANDLE_VALUE) throw CannotCreate(path_, GetLastError());
  const std::unique_ptr<void, decltype(&CloseHandle)> closer(handle, &CloseHandle);
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
    throw CannotCreate(path_, GetLastError());
  }
  for (std::size_t done = 0; done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(handle, bytes.data() + done, chunk, &wrote, nullptr)) throw CannotCreate(path_, GetLastError());
    if (wrote == 0) throw CannotCreateError(path_, ENOSPC);
    done += wrote;
  }
}

void ClaimedFile::Remove() { DeleteFileW(path_.c_str()); }

}  // namespace lexmora
