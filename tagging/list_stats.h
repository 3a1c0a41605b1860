#pragma once
// What a tagged list holds: tokens and unknown lemmas per tag, and the tags a table does
// not know. A parameter file that writes "PROAV" where the table has "PAV", or a tagger
// for another language, is the most common silent error of this work: these counts name it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "profiles/tag_row.h"
#include "transfer/tagged_line.h"

namespace lexmora {

struct TagCounts {
  std::uint64_t tokens = 0;
  std::uint64_t unknownLemmas = 0;  // "<unknown>" in any letter case
  bool operator==(const TagCounts&) const = default;
};

struct ListStats {
  TagCounts total;
  std::map<std::string, TagCounts> byTag;  // tags as the list writes them (its encoding)
  std::uint64_t markupLines = 0;           // IsMarkupLine: no tokens, whatever the table; no paragraph marks
  ListStats& operator+=(const ListStats& other);
};

// Every line of a list, its fields cut as the rules cut them. Throws the "cannot be
// opened" error.
void ForEachTaggedLine(const std::filesystem::path& list, const std::function<void(const TaggedLine&)>& visit,
                       const std::function<void(std::string_view)>& rawChunk = nullptr);
// The same of a list opened already. Throws Error when it cannot be read.
void ForEachTaggedLine(ByteChunkReader& list, const std::function<void(const TaggedLine&)>& visit,
                       const std::function<void(std::string_view)>& rawChunk = nullptr);

// Whether a line is a token: empty lines and markup the tagger passed on (a line of no
// token and no tag that begins with "<") are not.
bool IsTokenLine(const TaggedLine& line);

// The counts of a list; with contentHash, also its content hash (FileFacts::hash), and
// with alsoVisit every line handed on as well, from the same one reading.
ListStats CountTaggedList(const std::filesystem::path& list, std::string* contentHash = nullptr,
                          const std::function<void(const TaggedLine&)>& alsoVisit = nullptr);

// The list's tags that no row of the table has, with their counts: the recombination
// writes nothing for them.
std::map<std::string, TagCounts> TagsNotInTable(const ListStats& stats, const std::vector<TagRow>& rows);

}  // namespace lexmora
