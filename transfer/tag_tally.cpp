#include "tag_tally.h"

#include <algorithm>
#include <vector>

#include "platform/code_page.h"

namespace lexmora {
namespace {

// How many tags a failure names before it counts the rest.
constexpr std::size_t kTagsNamed = 5;
// How many tags a warning counts one by one (a damaged list may hold thousands).
constexpr std::size_t kTagsCounted = 10;

std::vector<std::pair<std::string, std::uint64_t>> MostFrequentFirst(const TagTally& tally) {
  std::vector<std::pair<std::string, std::uint64_t>> tags(tally.notInTable.begin(), tally.notInTable.end());
  // Stable on the map's order: ties go by tag.
  std::ranges::stable_sort(tags, [](const auto& a, const auto& b) { return a.second > b.second; });
  return tags;
}

}  // namespace

std::uint64_t TagTally::NotInTableTokens() const {
  std::uint64_t count = 0;
  for (const auto& [tag, tokens] : notInTable) count += tokens;
  return count;
}

TagTally& TagTally::operator+=(const TagTally& other) {
  tokens += other.tokens;
  for (const auto& [tag, count] : other.notInTable) notInTable[tag] += count;
  return *this;
}

TagTally AnsiTagsInUtf8(TagTally tally) {
  TagTally converted;
  converted.tokens = tally.tokens;
  for (auto& [tag, count] : tally.notInTable) converted.notInTable[Utf8FromAnsi(tag)] += count;
  return converted;
}

bool MostlyNotInTable(const TagTally& tally) { return tally.NotInTableTokens() * 2 > tally.tokens; }

std::string TagsWithCounts(const TagTally& tally) {
  const auto tags = MostFrequentFirst(tally);
  std::string text;
  for (std::size_t i = 0; i < tags.size() && i < kTagsCounted; ++i) {
    text += (i == 0 ? "" : ", ") + ShownOnOneLine(tags[i].first, false) + " " + std::to_string(tags[i].second);
  }
  if (tags.size() > kTagsCounted) text += " and " + std::to_string(tags.size() - kTagsCounted) + " more tags";
  return text;
}

void RefuseTagsNotTheTables(const TagTally& tally) {
  if (!MostlyNotInTable(tally)) return;
  const auto tags = MostFrequentFirst(tally);
  std::string named;
  for (std::size_t i = 0; i < tags.size() && i < kTagsNamed; ++i) named += (i == 0 ? "" : ", ") + ShownOnOneLine(tags[i].first, false);
  if (tags.size() > kTagsNamed) named += " and " + std::to_string(tags.size() - kTagsNamed) + " more";
  throw TagsNotTheTablesError("its tags are not the table's: " + named + "; a parameter file for another language?");
}

}  // namespace lexmora
