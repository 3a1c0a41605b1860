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

// What tells one file from every other on the system: device and inode on POSIX, the
// volume serial number and file index on Windows. Links of any kind to one file share it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  auto operator<=>(const FileId&) const = default;
};
// The identity of the file the path names (links followed; a name in a held folder is
// looked up through the folder's handle); nothing when it names none.
std::optional<FileId> FileIdOf(const std::filesystem::path& path);

// A folder the program writes into for a while, held open: every file FileReplacement
// (and so every writer) creates, renames or removes in it meanwhile is reached through
// the handle taken here, not by its path again, so a link or folder switched on the
// way after it was opened cannot take a write somewhere else. POSIX: the folder's
// descriptor and the *at calls; Windows: a handle that lets nobody rename or delete the
// folder while it is held, which pins its path. Throws the "cannot be opened" error.
// Limits: a folder is matched by its spelling (the writers must name it as it was held);
// a child program given a path (the tagger writing its list) goes by that path; and the
// holder must outlive every write into the folder.
class HeldFolder {
 public:
  explicit HeldFolder(const std::filesystem::path& folder);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_; }
  // The identity of the folder held, whatever its path names by now.
  FileId Id() const;

 private:
  std::filesystem::path folder_;
  std::intptr_t handle_;
};

// What a folder entry is: not_found when there is none; the size counts for files.
struct FolderEntry {
  std::filesystem::file_type type = std::filesystem::file_type::not_found;
  std::uintmax_t size = 0;
};

// Entries of a folder by name, through its handle while a HeldFolder holds it and by
// path otherwise. CreateNewFileIn acts as CreateNewFile; RenameIn replaces `to` and
// gives the system's error; EntryIn tells the link's own type unless followLink. A
// HeldFolder itself is opened through its parent's handle when that is held.
FileHandle CreateNewFileIn(const std::filesystem::path& folder, const std::filesystem::path& name);
// Opens the regular file of that name in the folder, as OpenRegularFile does but never
// through a link, and through the folder's handle when it is held (POSIX), so that a
// path switched meanwhile leads nowhere else (Windows: a held folder cannot be renamed).
FileHandle OpenRegularFileIn(const std::filesystem::path& folder, const std::filesystem::path& name);
std::error_code RenameIn(const std::filesystem::path& folder, const std::filesystem::path& from,
                         const std::filesystem::path& to);
bool RemoveIn(const std::filesystem::path& folder, const std::filesystem::path& name);
// Whether the folder was created; false with ec clear when the name exists.
bool CreateFolderIn(const std::filesystem::path& folder, const std::filesystem::path& name, std::error_code& ec);
FolderEntry EntryIn(const std::filesystem::path& folder, const std::filesystem::path& name, bool followLink);
// Whether the path is a link that leads, through any number of links, into a process's
// own descriptors (/dev/stdout -> /proc/self/fd/1): it names a stream, whatever file is
// behind it at the moment. Never so on Windows.
bool IsLinkToAProcessStream(const std::filesystem::path& path);

// Why no file may take the destination's place, as FileReplacement refuses it ("It is
// a FIFO, ..."), or "" when one may (nothing there, a regular file, a link to one or a
// dangling link).
std::string ReasonNotToReplace(const std::filesystem::path& destination);

// A file written under a temporary name beside its destination and renamed over it by
// Commit: every file the program writes goes through this. The destination's folder
// entry is replaced, so an existing file of that name, a hard link or a symbolic link is
// never written through (the file it shares or points to stays as it was), and a write
// that fails leaves the destination untouched. A destination that is something other
// than a regular file (a folder, device, FIFO or socket), or a link to one, is refused:
// replacing it would take its place from whoever uses it. The temporary file is removed
// unless committed.
class FileReplacement {
 public:
  // Creates the temporary file; throws the "cannot be created" error for destination,
  // naming what it is when it is not a regular file.
  explicit FileReplacement(const std::filesystem::path& destination);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The open temporary file; null after Close.
  std::FILE* Stream() const { return stream_.get(); }
  // The temporary file's path, for a child program that is to write it.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& Destination() const { return destination_; }
  // The temporary file and the destination's entry as they stand now (a child program
  // may have written, replaced or removed the one; the other may have come or gone),
  // looked at in the folder as this replacement reaches it.
  FolderEntry Temporary() const { return EntryIn(folder_, temporaryName_, false); }
  FolderEntry DestinationEntry() const { return EntryIn(folder_, destination_.filename(), false); }
  // The temporary file opened for reading, as this replacement reaches it (what a child
  // program wrote there). Throws as OpenRegularFileIn does.
  FileHandle OpenTemporary() const { return OpenRegularFileIn(folder_, temporaryName_); }
  // Closes the stream (the file stays for a child program to write); throws on a
  // failed flush.
  void Close();
  // Closes and renames the temporary file over the destination. Throws the "cannot be
  // created" error for the destination; the temporary file is then removed.
  void Commit();

 private:
  std::filesystem::path destination_;
  std::filesystem::path folder_;         // the destination's, "." for a bare name
  std::filesystem::path temporaryName_;  // in folder_
  std::filesystem::path temporary_;
  FileHandle stream_;
  bool committed_ = false;
};

// Whether this process may create files in the folder (tried with a file of its own,
// removed at once, since permission bits, read-only mounts and access lists all count).
bool IsWritableFolder(const std::filesystem::path& folder);

// The whole file's bytes; throws the "cannot be opened" error.
std::string ReadFileBytes(const std::filesystem::path& path);

// What a save does with a symbolic link of the destination's name.
// Removes the temporary files (FileReplacement's) in the folder whose processes have
// ended: those of this machine at once, those of another (or of an older version, which
// did not name its machine) once they are a day old, since that machine's process may
// still be writing into a folder the machines share. A run calls it on its folders as it
// starts, so that what a killed run left goes.
enum class LeftoverRule {
  kDayOld,                 // a day old in any case
  kAtOnceFromThisMachine,  // a folder other machines may share
  kAtOnce,                 // a folder of this machine's only (the user's temporary folder)
};
void RemoveTemporaryFilesOfEndedProcesses(const std::filesystem::path& folder,
                                          LeftoverRule rule = LeftoverRule::kAtOnceFromThisMachine);

enum class LinkRule {
  kReplaced,             // the link gives way to the file; what it points to stays as it was
  kFollowedToARegularFile,  // a link the user made to their own file (settings.dat): the
                            // regular file it names is replaced in its own folder
};

// Writes the bytes through a FileReplacement: a failed write never leaves a damaged
// file behind. The old file's permission bits are kept, and temporary files that an
// interrupted save of a process no longer running left in that folder are removed
// (unless clearLeftovers is false: a file rewritten often in a full folder, as a run's
// manifest beside its lists, would read the folder every time). Throws the "cannot be
// created" error for path.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         LinkRule links = LinkRule::kReplaced, bool clearLeftovers = true);


}  // namespace lexmora
