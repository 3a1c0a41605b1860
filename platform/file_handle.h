#pragma once
// Files opened through the platform, so that wide file names work on Windows.
// Each opener throws Error with the file layer's message when the file cannot be had.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lexmora {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens an existing file for reading in binary mode.
FileHandle OpenForReading(const std::filesystem::path& path);
// Opens an existing regular file for reading in binary mode, and nothing else: a folder,
// a FIFO, a device or a socket throws NotRegularFileError at once, never waits (POSIX
// opens with O_NONBLOCK, so that a FIFO without a writer cannot block, and checks the
// opened file with fstat; Windows checks the opened handle's type and attributes, so that
// NUL, CON, pipes and folders are refused). What was opened is checked, not the name, so
// nothing put in the file's place in between slips through. Links are followed. Throws
// the "cannot be opened" error when the file cannot be had.
FileHandle OpenRegularFile(const std::filesystem::path& path);
// The first `limit` bytes of a regular file opened as above (all of a shorter one);
// nothing past them is read. Throws as OpenRegularFile, and the "cannot be opened" error
// when reading fails.
std::string ReadRegularFileHead(const std::filesystem::path& path, std::size_t limit);
// Creates a new file for writing in binary mode. Returns null with errno set when it
// cannot: EEXIST when the name is taken, by a file, a folder or a link alike, so that a
// link is never followed.
FileHandle CreateNewFile(const std::filesystem::path& path);
// Writes all bytes and flushes; throws the "cannot be created" error on failure.
void WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path);

// A file written under a temporary name beside its destination and renamed over it by
// Commit. The destination's folder entry is replaced, so an existing file of that name,
// a hard link or a symbolic link is never written through (the file it shares or points
// to stays as it was), and a write that fails leaves the destination untouched. The
// temporary file is removed unless committed.
class FileReplacement {
 public:
  // Creates the temporary file; throws the "cannot be created" error for destination.
  explicit FileReplacement(const std::filesystem::path& destination);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The open temporary file; null after Close.
  std::FILE* Stream() const { return stream_.get(); }
  // The temporary file's path, for a child program that is to write it.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& Destination() const { return destination_; }
  // Closes the stream (the file stays for a child program to write); throws on a
  // failed flush.
  void Close();
  // Closes and renames the temporary file over the destination. Throws the "cannot be
  // created" error for the destination; the temporary file is then removed.
  void Commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path temporary_;
  FileHandle stream_;
  bool committed_ = false;
};

// Whether this process may create files in the folder (tried with a file of its own,
// removed at once, since permission bits, read-only mounts and access lists all count).
bool IsWritableFolder(const std::filesystem::path& folder);

// The whole file's bytes; throws the "cannot be opened" error.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes the bytes through a FileReplacement: a failed write never leaves a damaged
// file behind. A symbolic link is followed (its target is replaced, in the target's
// folder), the old file's permission bits are kept, and temporary files that an
// interrupted save of a process no longer running left in that folder are removed
// (unless clearLeftovers is false: a file rewritten often in a full folder, as a run's
// manifest beside its lists, would read the folder every time). Throws the "cannot be
// created" error for path.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, bool clearLeftovers = true);

// What tells one file from every other on the system: device and inode on POSIX, the
// volume serial number and file index on Windows. Links of any kind to one file share it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileId&) const = default;
};
// The identity of the file the path names (links followed); nothing when it names none.
std::optional<FileId> FileIdOf(const std::filesystem::path& path);

}  // namespace lexmora
