#pragma once
// A file that one holder claims for as long as it lives: another process, or another
// holder in this process, that tries to claim it meanwhile is told it is taken. The
// claim goes with its holder, so a file left behind by a program that crashed can be
// claimed again at once. On POSIX an flock on the open file; on Windows a lock on a
// byte range beyond the file's content (LockFileEx), held through a handle that only
// reads, so that whoever opens the file meanwhile (CreateProcessW starting the batch,
// which denies others the right to write) is never hindered.
#include <filesystem>
#include <memory>
#include <string_view>

namespace lexmora {

class ClaimedFile {
 public:
  // Opens the file, creating it empty when missing, and claims it without waiting.
  // Returns null when another holder has it, or when the name is a link or a file that
  // has other names too (writing would change another file). Throws the "cannot be
  // created" error when the file can be neither opened nor created.
  static std::unique_ptr<ClaimedFile> TryClaim(const std::filesystem::path& path);
  ~ClaimedFile();  // releases the claim; the file stays unless removed
  ClaimedFile(const ClaimedFile&) = delete;
  ClaimedFile& operator=(const ClaimedFile&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Replaces the whole content; throws the "cannot be created" error.
  void Write(std::string_view bytes);
  // Removes the file while the claim still holds, so that nobody claims it in between;
  // a failure is not reported. Release the claim right after: where the system keeps a
  // removed file's name until its last handle closes (Windows), a claim of that name
  // meanwhile waits a little and then fails.
  void Remove();

 private:
  struct Handle;
  ClaimedFile(std::filesystem::path path, std::unique_ptr<Handle> handle);
  std::filesystem::path path_;
  std::unique_ptr<Handle> handle_;
};

}  // namespace lexmora
