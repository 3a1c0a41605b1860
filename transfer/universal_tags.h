#pragma once
// The universal part-of-speech tag of treebanks for each tag of the German tagset the
// tagger writes (STTS). A tag says less than a treebank's annotators knew: "sein" is a
// main verb or an auxiliary, "als" compares or adjoins, so a table gives the reading that
// is right most often. docs/universal-tags.md lists the table with the choices made
// where published tables disagree.
#include <string_view>

namespace lexmora {

// The universal tag of an STTS tag (exact, letter case included: "NN", "$."), "X" for any
// other tag, the empty one included.
std::string_view UniversalTagOf(std::string_view stts);

}  // namespace lexmora
