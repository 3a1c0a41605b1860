#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "error.h"
#include "file_handle.h"
#include "process.h"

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

std::string ReadRegularFileHead(const std::filesystem::path& path, std::size_t limit) {
  FileHandle file = OpenRegularFile(path);
  std::string bytes;
  char buffer[1 << 14];
  std::size_t got;
  while (bytes.size() < limit &&
         (got = std::fread(buffer, 1, std::min(sizeof buffer, limit - bytes.size()), file.get())) > 0) {
    bytes.append(buffer, got);
  }
  if (std::ferror(file.get())) throw CannotOpenError(path, errno);
  return bytes;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".lexmora-";
constexpr std::string_view kTemporarySuffix = ".tmp";

// This machine, as 8 hex digits of its name: a temporary file's process number means
// something only on the machine that wrote it.
const std::string& MachineMark() {
  static const std::string mark = [] {
    std::uint32_t hash = 2166136261u;  // FNV-1a: short, and the same in every build
    for (const unsigned char c : MachineName()) hash = (hash ^ c) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(hash));
    return std::string(text);
  }();
  return mark;
}

// A short name of the process's own for a file beside the destination:
// ".lexmora-<process>-<machine>-<n>.tmp". Short, so that it fits wherever the
// destination's name fits; hidden on POSIX; never "*.txt", so no file list shows it;
// the process number and the machine say whose it is.
std::filesystem::path TemporaryName() {
  static std::atomic<unsigned long long> counter{std::random_device{}()};
  char name[64];
  std::snprintf(name, sizeof name, "%s%d-%s-%08llx%s", kTemporaryPrefix.data(), CurrentProcessId(),
                MachineMark().c_str(), ((counter++ * 0x9E3779B97F4A7C15ull) >> 32) & 0xFFFFFFFFull,
                kTemporarySuffix.data());
  return name;
}

// The folder a file's path names it in: "." for a bare name.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

}  // namespace

void RemoveTemporaryFilesOfEndedProcesses(const std::filesystem::path& folder, LeftoverRule rule) {
  const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) continue;
    const std::string_view rest = std::string_view(name).substr(kTemporaryPrefix.size());
    const int owner = std::atoi(rest.data());
    if (owner <= 0 || owner == CurrentProcessId() || IsProcessRunning(owner)) continue;
    // A name of an older version has no machine: it is taken for another machine's.
    const std::size_t dash = rest.find('-');
    const bool thisMachine = dash != std::string_view::npos && rest.substr(dash + 1).starts_with(MachineMark() + "-");
    if (rule == LeftoverRule::kDayOld || (rule == LeftoverRule::kAtOnceFromThisMachine && !thisMachine)) {
      std::error_code timeUnknown;
      if (it->last_write_time(timeUnknown) > dayAgo || timeUnknown) continue;
    }
    std::error_code ignored;
    std::filesystem::remove(it->path(), ignored);
  }
}

std::string ReasonNotToReplace(const std::filesystem::path& destination) {
  using Type = std::filesystem::file_type;
  const std::filesystem::path folder = FolderOf(destination);
  const std::filesystem::path name = destination.filename();
  const bool link = EntryIn(folder, name, false).type == Type::symlink;
  if (link && IsLinkToAProcessStream(destination)) {
    return "It is a link to a process's own stream, which a file must not replace.";
  }
  std::string what;
  switch (EntryIn(folder, name, true).type) {
    case Type::not_found:
    case Type::none:
    case Type::unknown:  // cannot be looked at: creating the file tells the system's reason
    case Type::regular: return {};
    case Type::directory: what = "a folder"; break;
    case Type::block:
    case Type::character: what = "a device"; break;
    case Type::fifo: what = "a FIFO"; break;
    case Type::socket: what = "a socket"; break;
    default: what = "something other than a regular file"; break;
  }
  return (link ? std::string("It is a link to ") : std::string("It is ")) + what + ", which a file must not replace.";
}

FileReplacement::FileReplacement(const std::filesystem::path& destination)
    : destination_(destination),
      folder_(FolderOf(destination)) {
  if (const std::string what = ReasonNotToReplace(destination); !what.empty()) {
    throw CannotCreateError(destination, what);
  }
  for (int attempt = 0; attempt < 100 && !stream_; ++attempt) {
    temporaryName_ = TemporaryName();
    stream_ = CreateNewFileIn(folder_, temporaryName_);
    if (!stream_ && errno != EEXIST) throw CannotCreateError(destination, errno);
  }
  if (!stream_) throw CannotCreateError(destination, EEXIST);
  temporary_ = destination.parent_path() / temporaryName_;
}

FileReplacement::~FileReplacement() {
  stream_.reset();
  if (!committed_) RemoveIn(folder_, temporaryName_);
}

void FileReplacement::Close() {
  if (stream_ && std::fflush(stream_.get()) != 0) throw CannotCreateError(destination_, errno);
  stream_.reset();
}

void FileReplacement::Commit() {
  Close();
  if (const std::error_code ec = RenameIn(folder_, temporaryName_, destination_.filename())) {
    throw CannotCreateError(destination_, ec);
  }
  committed_ = true;
}

std::filesystem::path DataFileOf(const std::filesystem::path& programFolder, const std::string& name) {
  const std::filesystem::path beside = programFolder / name;
  const std::filesystem::path shared = (programFolder / ".." / "share" / "lexmora" / name).lexically_normal();
  std::error_code ec;
  return !std::filesystem::exists(beside, ec) && std::filesystem::exists(shared, ec) ? shared : beside;
}

bool IsWritableFolder(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / TemporaryName();
  if (!CreateNewFile(probe)) return false;
  std::error_code ignored;
  std::filesystem::remove(probe, ignored);
  return true;
}

void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, LinkRule links,
                         bool clearLeftovers) {
  // A followed link's file is replaced in its own folder, and the link stays a link;
  // a link to anything but a regular file is refused by the replacement below.
  std::error_code ec;
  std::filesystem::path destination = path;
  if (links == LinkRule::kFollowedToARegularFile && std::filesystem::is_symlink(path, ec) &&
      std::filesystem::is_regular_file(path, ec) && !IsLinkToAProcessStream(path)) {
    destination = std::filesystem::canonical(path, ec);
    if (ec) destination = path;
  }
  if (clearLeftovers) RemoveTemporaryFilesOfEndedProcesses(FolderOf(destination), LeftoverRule::kDayOld);
  const std::filesystem::file_status old = std::filesystem::symlink_status(destination, ec);
  FileReplacement file(destination);
  WriteAll(file.Stream(), bytes, path);
  file.Close();
  if (std::filesystem::is_regular_file(old)) {
    std::filesystem::permissions(file.TemporaryPath(), old.permissions(), ec);
  }
  file.Commit();
}

}  // namespace lexmora
