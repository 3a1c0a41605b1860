#pragma once
// What a run records of a file, so that its report can say exactly what it read and a
// later run can tell whether anything changed: size, time of the last change and a
// content hash (XXH3-128, as 32 hex digits).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lexmora {

struct FileFacts {
  std::uint64_t size = 0;
  std::string modified;  // UTC, "2026-12-15T06:30:00Z"; empty when unknown
  std::string hash;      // empty when the file could not be read
  bool operator==(const FileFacts&) const = default;
};

std::string ContentHash(std::string_view bytes);

// A content hash taken in pieces: the same as ContentHash of all pieces joined.
class ContentHasher {
 public:
  ContentHasher();
  ~ContentHasher();
  ContentHasher(const ContentHasher&) = delete;
  ContentHasher& operator=(const ContentHasher&) = delete;
  void Add(std::string_view bytes);
  std::string Hex() const;

 private:
  void* state_;
};
// The time of the file's last change, as FileFacts::modified gives it.
std::string ModifiedTimeOf(const std::filesystem::path& file);
// The facts of a file, read in chunks; a file that cannot be read gives empty facts.
FileFacts FactsOf(const std::filesystem::path& file);

}  // namespace lexmora
