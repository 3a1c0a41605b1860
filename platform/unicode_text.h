#pragma once
// Texts in the encodings people's corpora and current taggers use: ANSI, UTF-8 (with
// or without a mark), UTF-16 (with a mark, or told by its zero bytes) and UTF-32 with a
// mark. Inside, such a text is UTF-8; these functions take it there and back, counting
// what an encoding cannot hold, and bytes that are no character, instead of dropping
// them silently.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "text_decoder.h"

namespace lexmora {

// How a text file is encoded: its encoding, and whether it begins with a mark.
struct TextForm {
  TextEncoding encoding = TextEncoding::Ansi;
  bool mark = false;
  bool operator==(const TextForm&) const = default;
};

// What decides the encoding of a text without a mark.
enum class EncodingChoice { kAuto, kAnsi, kUtf8 };

// The encoding of bytes without a mark: UTF-8 when they are valid UTF-8 and hold at
// least one multi-byte sequence, else ANSI (pure ASCII reads the same either way).
TextEncoding GuessEncoding(std::string_view bytes);

// The form of a text's bytes: a mark decides; without one, zero bytes that tell UTF-16
// (ZeroBytesOf) decide as a mark would; else the choice, or for kAuto the guess above.
// Throws Error (its message without the file's name, which the caller adds) for kAuto
// when the text holds zero bytes that tell no encoding: no ANSI or UTF-8 text holds
// them, and a text read wrong would go to the tagger as garbage. A choice given takes
// such a text as it says.
TextForm FormOf(std::string_view bytes, EncodingChoice choice = EncodingChoice::kAuto);

// FormOf of a text without a mark, from what its zero bytes tell (ZeroBytesOf of all of
// it) and, for kAuto where they tell nothing, the guess (GuessEncoding of all of it), so
// that a text read in chunks is told as the whole would be. Throws as FormOf does.
TextForm UnmarkedFormOf(ZeroBytes zeros, EncodingChoice choice, TextEncoding guess);

// The text (without its mark) as UTF-8. Malformed sequences become U+FFFD: for UTF-16 a
// surrogate without its other half and an odd last byte, for UTF-32 a unit beyond
// U+10FFFF or a surrogate and a last unit cut short, for UTF-8 a byte that begins no
// whole sequence; each is one character, counted in malformed.
std::string Utf8FromText(std::string_view bytes, TextEncoding encoding, std::size_t& malformed);
std::string Utf8FromText(std::string_view bytes, TextEncoding encoding);

// UTF-8 text in the encoding, without a mark. A character the encoding cannot hold
// (only ANSI has such) becomes "?" and is counted in unrepresentable.
std::string TextFromUtf8(std::string_view utf8, TextEncoding encoding, std::size_t& unrepresentable);

// The name users know an encoding by: "ANSI", "UTF-8", "UTF-16", "UTF-32".
const char* EncodingName(TextEncoding encoding);

// Whether the name is "auto", "ansi" or "utf-8" (any letter case; "utf8" too), and which.
bool ParseEncodingChoice(std::string_view name, EncodingChoice& choice);

}  // namespace lexmora
