#include "universal_tags.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace lexmora {
namespace {

// Sorted by the STTS tag (byte order) for a binary search. Where published tables
// disagree, the comment names the choice; the README prints the table whole.
constexpr std::pair<std::string_view, std::string_view> kUniversalTags[] = {
    {"$(", "PUNCT"},
    {"$,", "PUNCT"},
    {"$.", "PUNCT"},
    {"ADJA", "ADJ"},
    {"ADJD", "ADJ"},  // not ADV: predicative and adverbial uses of an adjective stay adjectives
    {"ADV", "ADV"},
    {"APPO", "ADP"},
    {"APPR", "ADP"},
    {"APPRART", "ADP"},  // "zum" is one token here, so it cannot be split into ADP + DET
    {"APZR", "ADP"},
    {"ART", "DET"},
    {"CARD", "NUM"},
    {"FM", "X"},  // not PROPN or NOUN: foreign words are of any class
    {"ITJ", "INTJ"},  // not X, as the oldest coarse tables had it
    {"KOKOM", "CCONJ"},  // not ADP or SCONJ: "als", "wie" as comparison particles
    {"KON", "CCONJ"},
    {"KOUI", "SCONJ"},
    {"KOUS", "SCONJ"},
    {"NE", "PROPN"},  // not NOUN, as the oldest coarse tables had it
    {"NN", "NOUN"},
    {"PAV", "ADV"},  // pronominal adverbs ("dafür"): adverbs, not pronouns
    {"PDAT", "DET"},
    {"PDS", "PRON"},
    {"PIAT", "DET"},   // not PRON: attributive, before a noun
    {"PIDAT", "DET"},  // not ADJ or PRON: "[die] beiden [Brüder]"
    {"PIS", "PRON"},
    {"PPER", "PRON"},
    {"PPOSAT", "DET"},  // not PRON: possessives before a noun are determiners
    {"PPOSS", "PRON"},
    {"PRELAT", "DET"},
    {"PRELS", "PRON"},
    {"PRF", "PRON"},
    {"PROAV", "ADV"},  // the other name of PAV
    {"PTKA", "PART"},    // "am [besten]", "zu [schnell]"
    {"PTKANT", "PART"},  // not INTJ: "ja", "nein", "danke" as answers
    {"PTKNEG", "PART"},
    {"PTKVZ", "ADP"},  // not PART: separated verb prefixes ("[kommt] an") are mostly prepositions
    {"PTKZU", "PART"},
    {"PWAT", "DET"},
    {"PWAV", "ADV"},  // not PRON or SCONJ: "wo", "warum"
    {"PWS", "PRON"},
    {"TRUNC", "X"},  // not NOUN or ADJ: "Ein-" [und Ausgang] is part of a word of any class
    {"VAFIN", "AUX"},  // "haben", "sein", "werden" as main verbs would be VERB; the tag cannot tell
    {"VAIMP", "AUX"},
    {"VAINF", "AUX"},
    {"VAPP", "AUX"},
    {"VMFIN", "AUX"},  // not VERB: modal verbs are auxiliaries in German treebanks
    {"VMINF", "AUX"},
    {"VMPP", "AUX"},
    {"VVFIN", "VERB"},
    {"VVIMP", "VERB"},
    {"VVINF", "VERB"},
    {"VVIZU", "VERB"},
    {"VVPP", "VERB"},
    {"XY", "X"},  // not SYM: non-words ("D2XW3") rather than symbols
};

constexpr bool IsSorted() {
  for (std::size_t i = 1; i < std::size(kUniversalTags); ++i) {
    if (!(kUniversalTags[i - 1].first < kUniversalTags[i].first)) return false;
  }
  return true;
}
static_assert(IsSorted(), "the table is searched by halves");

}  // namespace

std::string_view UniversalTagOf(std::string_view stts) {
  const auto it = std::lower_bound(std::begin(kUniversalTags), std::end(kUniversalTags), stts,
                                   [](const auto& entry, std::string_view tag) { return entry.first < tag; });
  return it != std::end(kUniversalTags) && it->first == stts ? it->second : "X";
}

}  // namespace lexmora
