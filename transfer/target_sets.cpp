#include "target_sets.h"

namespace lexmora {

TargetSets BuildTargetSets(const std::vector<TagRow>& rows) {
  TargetSets sets;
  for (const TagRow& row : rows) {
    sets.table += "#" + row.tag + "#";
    if (!row.checked) continue;
    std::string* set = row.target == "lemma"       ? &sets.lemma
                       : row.target == "token"     ? &sets.token
                       : row.target == "POS"       ? &sets.pos
                       : row.target == "token_POS" ? &sets.tokenPos
                       : row.target == "lemma_POS" ? &sets.lemmaPos
                                                   : nullptr;
    if (set != nullptr) *set += "#" + row.tag + "#";
  }
  return sets;
}

namespace {

std::string KeyOf(std::string_view pos) {
  std::string key;
  key.reserve(pos.size() + 2);
  key += '#';
  key += pos;
  key += '#';
  return key;
}

}  // namespace

bool InTable(const TargetSets& sets, std::string_view pos) { return sets.table.find(KeyOf(pos)) != std::string::npos; }

std::uint8_t MembershipOf(const TargetSets& sets, std::string_view pos) {
  const std::string key = KeyOf(pos);
  auto in = [&](const std::string& set, MembershipBit bit) {
    return set.find(key) != std::string::npos ? bit : 0;
  };
  return in(sets.lemmaPos, kInLemmaPos) | in(sets.tokenPos, kInTokenPos) | in(sets.token, kInToken) |
         in(sets.lemma, kInLemma) | in(sets.pos, kInPos);
}

}  // namespace lexmora
