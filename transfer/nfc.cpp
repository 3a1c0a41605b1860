#include "nfc.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "platform/code_page.h"
#include "unicode_nfc_data.h"

namespace lexmora {
namespace {

// A byte that begins no whole UTF-8 sequence travels through the work as this mark plus
// the byte: beyond U+10FFFF, so no table knows it, it never joins with anything and goes
// back out as the byte it was.
constexpr std::uint32_t kRawByte = 0x80000000;

constexpr std::uint32_t kHangulFirst = 0xAC00;
constexpr std::uint32_t kLeadFirst = 0x1100;
constexpr std::uint32_t kVowelFirst = 0x1161;
constexpr std::uint32_t kTrailBase = 0x11A7;  // one before the first trailing consonant
constexpr std::uint32_t kLeadCount = 19;
constexpr std::uint32_t kVowelCount = 21;
constexpr std::uint32_t kTrailCount = 28;
constexpr std::uint32_t kHangulCount = kLeadCount * kVowelCount * kTrailCount;

// The code point at at and its length in bytes, or kRawByte | byte and 1 for a byte that
// begins no well-formed character (Utf8CharacterLength).
std::uint32_t Decode(std::string_view text, std::size_t at, std::size_t& length) {
  const char32_t cp = Utf8CodePointAt(text, at, length);
  // A U+FFFD of the text itself is a character; a byte that starts none passes as it is.
  if (cp == 0xFFFD && Utf8CharacterLength(text, at) == 0) {
    length = 1;
    return kRawByte | static_cast<unsigned char>(text[at]);
  }
  return cp;
}

void Encode(std::string& out, std::uint32_t cp) {
  if (cp & kRawByte) {
    out += static_cast<char>(cp & 0xFF);
  } else {
    AppendUtf8(out, static_cast<char32_t>(cp));
  }
}

// The run of a sorted table of runs that holds cp, or nullptr.
template <typename Runs>
auto FindRun(const Runs& runs, std::uint32_t cp) -> decltype(std::begin(runs)) {
  const auto it = std::upper_bound(std::begin(runs), std::end(runs), cp,
                                   [](std::uint32_t value, const auto& run) { return value < run.first; });
  if (it == std::begin(runs)) return nullptr;
  const auto run = std::prev(it);
  return cp <= run->last ? run : nullptr;
}

std::uint8_t CombiningClassOf(std::uint32_t cp) {
  if (cp < 0x300) return 0;  // no mark below the combining diacritics
  const auto run = FindRun(nfc_data::kCombiningClasses, cp);
  return run ? run->combiningClass : 0;
}

bool IsQuick(std::uint32_t cp) { return cp < 0x300 || FindRun(nfc_data::kNotQuickRuns, cp) == nullptr; }

void AppendDecomposed(std::vector<std::uint32_t>& out, std::uint32_t cp) {
  if (cp >= kHangulFirst && cp < kHangulFirst + kHangulCount) {
    const std::uint32_t index = cp - kHangulFirst;
    out.push_back(kLeadFirst + index / (kVowelCount * kTrailCount));
    out.push_back(kVowelFirst + (index % (kVowelCount * kTrailCount)) / kTrailCount);
    if (index % kTrailCount != 0) out.push_back(kTrailBase + index % kTrailCount);
    return;
  }
  if (cp >= 0xC0) {
    const auto& table = nfc_data::kDecompositions;
    const auto it = std::lower_bound(std::begin(table), std::end(table), cp,
                                     [](const auto& entry, std::uint32_t value) { return entry.codePoint < value; });
    if (it != std::end(table) && it->codePoint == cp) {
      const std::uint32_t* parts = nfc_data::kDecomposedCodePoints + it->offset;
      out.insert(out.end(), parts, parts + it->length);
      return;
    }
  }
  out.push_back(cp);
}

// The primary composite of the pair, or 0.
std::uint32_t Compose(std::uint32_t first, std::uint32_t second) {
  if (first >= kLeadFirst && first < kLeadFirst + kLeadCount && second >= kVowelFirst &&
      second < kVowelFirst + kVowelCount) {
    return kHangulFirst + ((first - kLeadFirst) * kVowelCount + (second - kVowelFirst)) * kTrailCount;
  }
  if (first >= kHangulFirst && first < kHangulFirst + kHangulCount && (first - kHangulFirst) % kTrailCount == 0 &&
      second > kTrailBase && second < kTrailBase + kTrailCount) {
    return first + (second - kTrailBase);
  }
  const auto& table = nfc_data::kCompositions;
  const auto it = std::lower_bound(std::begin(table), std::end(table), std::pair{first, second},
                                   [](const auto& entry, const std::pair<std::uint32_t, std::uint32_t>& key) {
                                     return entry.first != key.first ? entry.first < key.first
                                                                     : entry.second < key.second;
                                   });
  return it != std::end(table) && it->first == first && it->second == second ? it->composite : 0;
}

void AppendNormalized(std::string& out, std::string_view text) {
  std::vector<std::uint32_t> cps;
  cps.reserve(text.size());
  for (std::size_t at = 0, length = 0; at < text.size(); at += length) AppendDecomposed(cps, Decode(text, at, length));

  // Canonical order: each run of marks sorted by combining class, stably.
  std::vector<std::uint8_t> classes(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) classes[i] = CombiningClassOf(cps[i]);
  for (std::size_t i = 1; i < cps.size(); ++i) {
    for (std::size_t j = i; j > 0 && classes[j] != 0 && classes[j - 1] > classes[j]; --j) {
      std::swap(cps[j], cps[j - 1]);
      std::swap(classes[j], classes[j - 1]);
    }
  }

  // Composition: a character joins the last starter unless something between them
  // blocks it: a starter, or a mark of the same or a higher class. lastClass is the class
  // of the last character kept; 0 there means the starter itself, right before.
  if (cps.empty()) return;
  std::size_t starter = 0;
  bool haveStarter = classes[0] == 0;
  int lastClass = haveStarter ? 0 : 256;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < cps.size(); ++i) {
    const std::uint32_t cp = cps[i];
    const int cls = classes[i];
    if (haveStarter && (lastClass == 0 || lastClass < cls)) {
      if (const std::uint32_t composite = Compose(cps[starter], cp)) {
        cps[starter] = composite;
        continue;
      }
    }
    if (cls == 0) {
      starter = kept;
      haveStarter = true;
    }
    lastClass = cls;
    cps[kept++] = cp;
  }
  cps.resize(kept);
  for (const std::uint32_t cp : cps) Encode(out, cp);
}

}  // namespace

void AppendNfc(std::string& out, std::string_view utf8) {
  // Everything before the last starter ahead of the first character that is not quick
  // stays as it is: those are all starters that nothing after them can join.
  std::size_t lastStart = 0;
  for (std::size_t at = 0, length = 0; at < utf8.size(); at += length) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      lastStart = at;
      length = 1;
      continue;
    }
    const std::uint32_t cp = Decode(utf8, at, length);
    if (!IsQuick(cp)) {
      out.append(utf8.substr(0, lastStart));
      AppendNormalized(out, utf8.substr(lastStart));
      return;
    }
    lastStart = at;
  }
  out.append(utf8);
}

std::string NfcOf(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendNfc(out, utf8);
  return out;
}

}  // namespace lexmora
