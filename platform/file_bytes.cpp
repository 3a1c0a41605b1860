#include <atomic>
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

namespace {

// A short name of the process's own beside the destination: short, so that it fits
// wherever the destination's name fits; hidden on POSIX; never "*.txt", so no file list
// shows it.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& destination) {
  static std::atomic<unsigned long long> counter{std::random_device{}()};
  char name[40];
  std::snprintf(name, sizeof name, ".lexmora-%012llx.tmp", (counter++ * 0x9E3779B97F4A7C15ull) >> 16);
  return destination.parent_path() / name;
}

}  // namespace

FileReplacement::FileReplacement(const std::filesystem::path& destination) : destination_(destination) {
  for (int attempt = 0; attempt < 100 && !stream_; ++attempt) {
    temporary_ = TemporaryNameBeside(destination);
    stream_ = CreateNewFile(temporary_);
    if (!stream_ && errno != EEXIST) throw CannotCreateError(destination, errno);
  }
  if (!stream_) throw CannotCreateError(destination, EEXIST);
}

FileReplacement::~FileReplacement() {
  stream_.reset();
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
}

void FileReplacement::Close() {
  if (stream_ && std::fflush(stream_.get()) != 0) throw CannotCreateError(destination_, errno);
  stream_.reset();
}

void FileReplacement::Commit() {
  Close();
  std::error_code ec;
  std::filesystem::rename(temporary_, destination_, ec);
  if (ec) throw CannotCreateError(destination_, ec);
  committed_ = true;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  FileReplacement file(path);
  WriteAll(file.Stream(), bytes, path);
  file.Commit();
}

}  // namespace lexmora
