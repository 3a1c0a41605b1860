#include <gtest/gtest.h>

#include <string>

#include "transfer/nfc.h"

namespace lexmora {
namespace {

// Expected bytes as Python's unicodedata.normalize("NFC", ...) gives them (the Unicode
// version of transfer/unicode_nfc_data.h).
struct NfcCase {
  const char* name;
  std::string input;
  std::string expected;
};

const NfcCase kNfcCases[] = {
    {"ascii", "Hund und Katze.", "Hund und Katze."},
    {"precomposed", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"mark composes", "u\xCC\x88" "ber", "\xC3\xBC" "ber"},
    {"text before a mark stays", "Haus u\xCC\x88", "Haus \xC3\xBC"},
    // U+0302 (class 230) before U+0323 (class 220): reordered, then both compose.
    {"marks reordered and composed", "a\xCC\x82\xCC\xA3", "\xE1\xBA\xAD"},
    // q has no composite with either mark: only the order changes.
    {"marks reordered only", "q\xCC\x87\xCC\xA3", "q\xCC\xA3\xCC\x87"},
    // U+1E0B (d with dot above) + U+0323: decomposed, reordered, recomposed the other way.
    {"composite taken apart", "\xE1\xB8\x8B\xCC\xA3", "\xE1\xB8\x8D\xCC\x87"},
    // The second acute is blocked by the first, which composed.
    {"same class blocks", "e\xCC\x81\xCC\x81", "\xC3\xA9\xCC\x81"},
    {"hangul jamo", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", "\xEA\xB0\x81"},                // L V T
    {"hangul syllable and trailing jamo", "\xEA\xB0\x80\xE1\x86\xA8", "\xEA\xB0\x81"},      // LV + T
    {"composition exclusion", "\xE0\xA5\x98", "\xE0\xA4\x95\xE0\xA4\xBC"},                   // U+0958
    {"excluded pair stays apart", "\xE0\xA4\x95\xE0\xA4\xBC", "\xE0\xA4\x95\xE0\xA4\xBC"},
    {"singleton", "\xE2\x84\xAB", "\xC3\x85"},                                                // U+212B
    {"singleton ohm", "\xE2\x84\xA6", "\xCE\xA9"},                                            // U+2126
    {"non-starter decomposition", "\xCD\x84", "\xCC\x88\xCC\x81"},                            // U+0344
    {"mark at the start", "\xCC\x88" "a", "\xCC\x88" "a"},
    // Bytes that are no UTF-8 are kept and join with nothing.
    {"invalid byte kept", "a\xFF" "b", "a\xFF" "b"},
    {"invalid byte blocks", "e\xFF\xCC\x81", "e\xFF\xCC\x81"},
    {"cut sequence kept", "u\xCC\x88\xC3", "\xC3\xBC\xC3"},
    {"empty", "", ""},
};

TEST(Nfc, MatchesTheStandardsNormalForm) {
  for (const NfcCase& c : kNfcCases) {
    EXPECT_EQ(NfcOf(c.input), c.expected) << c.name;
    std::string appended = "x";
    AppendNfc(appended, c.input);
    EXPECT_EQ(appended, "x" + c.expected) << c.name;
  }
}

}  // namespace
}  // namespace lexmora
