#pragma once
// Which tags go to which form. Each set is "#TAG#" entries joined; a tag belongs to a
// set when "#" + tag + "#" occurs anywhere in it. Tags are matched as substrings, so
// the order of entries never matters, and an empty tag ("##") is found wherever two
// entries meet.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/tag_row.h"

namespace lexmora {

struct TargetSets {
  std::string lemma;
  std::string token;
  std::string pos;
  std::string tokenPos;
  std::string lemmaPos;
  // Not a set of a target: every row's tag, checked or not, whatever its target. A tag
  // that is not in it is not in the table at all (TagTally).
  std::string table;
};

// Checked rows whose target is exactly one of the five words; all other rows add nothing
// to the five sets (every row is in table).
TargetSets BuildTargetSets(const std::vector<TagRow>& rows);

// The sets a tag belongs to, one bit each, in the order the pieces of a line are written.
enum MembershipBit : std::uint8_t {
  kInLemmaPos = 1,
  kInTokenPos = 2,
  kInToken = 4,
  kInLemma = 8,
  kInPos = 16,
  // Not a set: the mark a cache gives the empty tag when markup is kept, so that the
  // converter looks at those lines alone (see LineConverter).
  kMayBeMarkup = 32,
  // Not a set either: the mark of the empty tag when paragraph marks are kept.
  kMayBeParagraphMark = 64,
};
std::uint8_t MembershipOf(const TargetSets& sets, std::string_view pos);
// Whether a row of the table has the tag (matched as the sets are).
bool InTable(const TargetSets& sets, std::string_view pos);

}  // namespace lexmora
