#pragma once
// The tags of a list that the table has no row for. A parameter file that writes "PROAV"
// where the table has "PAV" drops every pronominal adverb from the texts, and one for
// another language drops nearly everything: the converters count the tags as they go,
// so each text can name what it left out, and a list whose tags are mostly not the
// table's fails instead of becoming a text of next to nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "platform/error.h"

namespace lexmora {

struct TagTally {
  // Tokens that carry a tag. Lines of the empty tag (markup, paragraph marks, lines
  // without a TAB) are none: the table's sets hold the empty tag wherever two entries meet.
  std::uint64_t tokens = 0;
  // Of them, those whose tag no row of the table has (in any of its targets, checked or
  // not), by tag.
  std::map<std::string, std::uint64_t> notInTable;

  std::uint64_t NotInTableTokens() const;
  TagTally& operator+=(const TagTally& other);
  bool operator==(const TagTally&) const = default;
};

// The tally with its tags, read as ANSI bytes, in UTF-8: every message and the
// manifest name tags in UTF-8, whatever the list's encoding. Only for a tally of an ANSI
// list; UTF-8 tags would be spelled twice over.
TagTally AnsiTagsInUtf8(TagTally tally);

// Whether most of the list's tokens carry tags the table does not have: more than half
// of the tokens that carry a tag. Such a list is not the table's tagset at all (a
// parameter file for another language); a few such tags are a model's spelling of one
// tag ("PROAV") and only warned of.
bool MostlyNotInTable(const TagTally& tally);

// The tags not in the table, most frequent first (then by tag), with their counts:
// "PROAV 3, XY 1"; after the first ten, how many more ("and 4 more tags"). A tag is shown
// on one line (ShownOnOneLine): a control character in it is escaped, for the window too.
std::string TagsWithCounts(const TagTally& tally);

// A list whose tags are mostly not the table's: its outputs are not written.
class TagsNotTheTablesError : public Error {
 public:
  using Error::Error;
};

// Throws TagsNotTheTablesError when MostlyNotInTable, naming a few of its tags, most
// frequent first, and counting the rest: "its tags are not the table's: DT, VBZ, SENT and
// 4 more; a parameter file for another language?".
void RefuseTagsNotTheTables(const TagTally& tally);

// What a converter does with a list's tags once the list is read and before its output
// replaces any file: it may throw, and then nothing of the list is written.
using TagCheck = std::function<void(const TagTally&)>;

}  // namespace lexmora
