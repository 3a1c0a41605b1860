/*
 * Reads a tagged list chunk by chunk, cuts it into lines and counts tokens and unknown lemmas per
 * tag in one pass. CountTaggedList drives the ForEachTaggedLine that takes a path, which opens the
 * list and hands its reader to the other overload. Each token raises its tag's counts and the
 * total together, and adding two results keeps them in step. TagsNotInTable works on finished
 * counts, with no second reading.
 */
#include "list_stats.h"

#include <set>

#include "file_facts.h"
#include "transfer/corpus_format.h"
#include "transfer/transfer_tagged_list.h"
#include "platform/line_splitter.h"
#include "platform/text_file.h"

namespace lexmora {
namespace {


}  // namespace

ListStats& ListStats::operator+=(const ListStats& other) {
  total.tokens += other.total.tokens;
  total.unknownLemmas += other.total.unknownLemmas;
  markupLines += other.markupLines;
  for (const auto& [tag, counts] : other.byTag) {
    // A tag new to this side gets a zeroed entry from byTag[tag] before the counts are added.
    byTag[tag].tokens += counts.tokens;
    byTag[tag].unknownLemmas += counts.unknownLemmas;
  }
  return *this;
}

void ForEachTaggedLine(const std::filesystem::path& list, const std::function<void(const TaggedLine&)>& visit,
                       const std::function<void(std::string_view)>& rawChunk) {
  ByteChunkReader reader(list);
  ForEachTaggedLine(reader, visit, rawChunk);
}

void ForEachTaggedLine(ByteChunkReader& list, const std::function<void(const TaggedLine&)>& visit,
                       const std::function<void(std::string_view)>& rawChunk) {
  LineSplitter splitter;
  auto line = [&](std::string_view raw, LineTabs tabs) { visit(SplitTaggedLine(raw, tabs)); };
  bool first = true;
  for (std::string_view chunk = list.Next(); !chunk.empty(); chunk = list.Next()) {
    // Handed on before the byte order mark is cut off, so a content hash covers those three bytes
    // too.
    if (rawChunk) rawChunk(chunk);
    if (first && chunk.starts_with("\xEF\xBB\xBF")) chunk.remove_prefix(3);
    first = false;
    splitter.Feed(chunk, line);
  }
  splitter.Finish(line);
}

bool IsTokenLine(const TaggedLine& line) {
  // With token and tag empty the lemma decides: "Haus" makes a token, "<s>" does not; the empty()
  // test keeps front() off an empty lemma.
  return !line.token.empty() || !line.pos.empty() || (!line.lemma.empty() && line.lemma.front() != '<');
}

ListStats CountTaggedList(const std::filesystem::path& list, std::string* contentHash,
                          const std::function<void(const TaggedLine&)>& alsoVisit) {
  ListStats stats;
  ContentHasher hasher;
  // Counted per distinct tag as it comes, so a line costs a map look-up only on a new tag.
  std::string lastTag;
  TagCounts* last = nullptr;
  ForEachTaggedLine(list, [&](const TaggedLine& line) {
    if (alsoVisit) alsoVisit(line);
    if (!IsTokenLine(line)) {
      // A paragraph mark is the run's own, no markup of the text.
      stats.markupLines += IsMarkupLine(line) && !IsParagraphMark(line);
      return;
    }
    // The null test serves a first token with an empty tag, which equals the still empty lastTag.
    // The pointer stays good because std::map does not move entries on insertion. NN, NN, ART, NN
    // takes three look-ups.
    if (last == nullptr || line.pos != lastTag) {
      lastTag.assign(line.pos);
      last = &stats.byTag[lastTag];
    }
    const bool unknown = IsUnknownLemma(line.lemma);
    ++last->tokens;
    last->unknownLemmas += unknown;
    ++stats.total.tokens;
    stats.total.unknownLemmas += unknown;
  }, contentHash ? std::function<void(std::string_view)>([&](std::string_view chunk) { hasher.Add(chunk); }) : nullptr);
  if (contentHash) *contentHash = hasher.Hex();
  return stats;
}

std::map<std::string, TagCounts> TagsNotInTable(const ListStats& stats, const std::vector<TagRow>& rows) {
  std::set<std::string> known;
  for (const TagRow& row : rows) known.insert(row.tag);
  std::map<std::string, TagCounts> unknown;
  for (const auto& [tag, counts] : stats.byTag) {
    if (!known.contains(tag)) unknown.emplace(tag, counts);
  }
  return unknown;
}

}  // namespace lexmora
