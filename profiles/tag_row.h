#pragma once
#include <string>

namespace lexmora {

// The five words a row's target may hold. A row can hold any other text too (the
// empty word, or a word from a profile); it then takes part in no target.
inline constexpr const char* kTransferTargets[] = {"token", "lemma", "POS", "token_POS",
                                                   "lemma_POS"};

// One row of the tag transfer table. Texts are ANSI bytes, as the tagged lists are.
struct TagRow {
  std::string tag;
  std::string target;
  bool checked = true;

  bool operator==(const TagRow&) const = default;
};

bool IsTransferTarget(const std::string& word);

}  // namespace lexmora
