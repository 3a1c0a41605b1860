/*
 * Hashes bytes with XXH3-128, in one go or piece by piece, and gathers a file's size, change time
 * and content hash. FactsOf asks for the size first, then the time, then passes the content chunk
 * by chunk through a ContentHasher. Both ways of hashing end in the same hex text, so their
 * results can be compared as strings.
 */
#include "file_facts.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/error.h"
#include "platform/folders.h"
#include "platform/text_file.h"

#define XXH_INLINE_ALL  // header-only: no library to link, on Windows either
#include <xxhash.h>

namespace lexmora {
namespace {

std::string Hex(const XXH128_hash_t& hash) {
  char text[33];
  // Each half is padded to 16 digits, the high one first, so leading zeros stay: 32 digits and the
  // closing NUL fill the 33 characters.
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                static_cast<unsigned long long>(hash.low64));
  return text;
}

std::string UtcText(std::filesystem::file_time_type time) {
  // The file clock may count from another epoch than the system clock, so the distance from now is
  // carried over: 90 s before the one's now becomes 90 s before the other's.
  const auto system = std::chrono::time_point_cast<std::chrono::seconds>(
      time - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
  return UtcTimeText(std::chrono::system_clock::to_time_t(system));
}

}  // namespace

std::string ContentHash(std::string_view bytes) { return Hex(XXH3_128bits(bytes.data(), bytes.size())); }

// The state must be reset before the first Add. The object owns it until the destructor frees it.
ContentHasher::ContentHasher() : state_(XXH3_createState()) { XXH3_128bits_reset(static_cast<XXH3_state_t*>(state_)); }
ContentHasher::~ContentHasher() { XXH3_freeState(static_cast<XXH3_state_t*>(state_)); }
void ContentHasher::Add(std::string_view bytes) {
  XXH3_128bits_update(static_cast<XXH3_state_t*>(state_), bytes.data(), bytes.size());
}
// Taking the digest leaves the state as it is, so Add may go on afterwards. The qualified name is
// needed because the member hides the free function.
std::string ContentHasher::Hex() const { return lexmora::Hex(XXH3_128bits_digest(static_cast<XXH3_state_t*>(state_))); }

std::string ModifiedTimeOf(const std::filesystem::path& file) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(file, ec);
  return ec ? std::string() : UtcText(time);
}

FileFacts FactsOf(const std::filesystem::path& file) {
  FileFacts facts;
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // Without a size nothing else is tried: size 0 and two empty texts go back.
  if (ec) return facts;
  facts.size = size;
  facts.modified = ModifiedTimeOf(file);
  ContentHasher hasher;
  try {
    ReadByteChunks(file, [&](std::string_view chunk) { hasher.Add(chunk); });
    facts.hash = hasher.Hex();
  } catch (const Error&) {
    // A read that breaks off keeps the size and time but gives no hash of the part read.
    facts.hash.clear();
  }
  return facts;
}

}  // namespace lexmora
