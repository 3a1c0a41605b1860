#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/line_splitter.h"
#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "temp_folder.h"
#include "utf8_cases.h"

namespace lexmora {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using Lines = std::vector<std::string>;

std::string Utf16Bytes(std::u16string_view text, bool littleEndian) {
  std::string bytes;
  for (char16_t unit : text) {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    bytes += littleEndian ? lo : hi;
    bytes += littleEndian ? hi : lo;
  }
  return bytes;
}

std::string Utf32Bytes(std::u32string_view text, bool littleEndian) {
  std::string bytes;
  for (char32_t unit : text) {
    for (int k = 0; k < 4; ++k) bytes += static_cast<char>(unit >> (8 * (littleEndian ? k : 3 - k)));
  }
  return bytes;
}

const std::string kUtf32LEMark("\xFF\xFE\0\0", 4), kUtf32BEMark("\0\0\xFE\xFF", 4);

TEST(SplitLines, BreaksAtEveryLineEnd) {
  struct Case {
    std::string_view text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {"\n", {""}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(LineSplitter, ChunkBoundariesDoNotChangeTheLines) {
  const std::string text = "eins\r\nzwei\rdrei\n\r\nvier\r";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    Lines lines;
    LineSplitter splitter;
    auto add = [&](std::string_view line, LineTabs) { lines.emplace_back(line); };
    splitter.Feed(std::string_view(text).substr(0, cut), add);
    splitter.Feed(std::string_view(text).substr(cut), add);
    splitter.Finish(add);
    EXPECT_EQ(lines, SplitLines(text)) << "cut at " << cut;
  }
}

TEST(CodePage, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(AnsiFromUtf8(Utf8FromAnsi(all)), all);
  EXPECT_EQ(Utf8FromAnsi("\x80\xB5\xE4\xDF"), "€µäß");
  EXPECT_EQ(AnsiFromUtf8("Ω ä"), "? \xE4");
  EXPECT_EQ(AnsiFromUtf16(u"\U0001F600x"), "?x");
}

TEST(TextFile, ReadsEachMarkAndLineEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"ansi", "Gr\xFC\xDF" "e\r\nTsch\xFC\xDF\n", TextEncoding::Ansi},
      {"utf8", "\xEF\xBB\xBFGrüße\rTschüß", TextEncoding::Utf8},
      {"utf16le", "\xFF\xFE" + Utf16Bytes(u"Grüße\r\nTschüß", true), TextEncoding::Utf16LE},
      {"utf16be", "\xFE\xFF" + Utf16Bytes(u"Grüße\nTschüß\r", false), TextEncoding::Utf16BE},
      {"utf16le without mark", Utf16Bytes(u"Grüße\r\nTschüß", true), TextEncoding::Utf16LE},
      {"utf16be without mark", Utf16Bytes(u"Grüße\nTschüß", false), TextEncoding::Utf16BE},
      {"utf32le", kUtf32LEMark + Utf32Bytes(U"Grüße\r\nTschüß", true), TextEncoding::Utf32LE},
      {"utf32be", kUtf32BEMark + Utf32Bytes(U"Grüße\nTschüß\n", false), TextEncoding::Utf32BE},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder / c.name, c.bytes);
    const TextFile file = ReadTextFile(folder / c.name);
    EXPECT_EQ(file.encoding, c.encoding) << c.name;
    EXPECT_EQ(file.lines, (Lines{"Gr\xFC\xDF" "e", "Tsch\xFC\xDF"})) << c.name;
    // Bytes in hand (a batch template) are decoded the same way.
    const TextFile fromBytes = TextFileFromBytes(c.bytes);
    EXPECT_EQ(fromBytes.encoding, c.encoding) << c.name;
    EXPECT_EQ(fromBytes.lines, file.lines) << c.name;
  }
}

TEST(TextFile, WritesLinesWithCrLfAndTheMarkTheyWereReadWith) {
  TempFolder folder;
  WriteTextLines(folder / "a.txt", {"\xE4", ""});
  EXPECT_EQ(ReadBytes(folder / "a.txt"), "\xE4\r\n\r\n");
  WriteTextLines(folder / "u.txt", {"\xE4"}, TextEncoding::Utf8);
  EXPECT_EQ(ReadBytes(folder / "u.txt"), "\xEF\xBB\xBF\xC3\xA4\r\n");
  WriteTextLines(folder / "w.txt", {"\xE4"}, TextEncoding::Utf16BE);
  EXPECT_EQ(ReadBytes(folder / "w.txt"), std::string("\xFE\xFF\0\xE4\0\r\0\n", 8));
  WriteAnsiText(folder / "t.txt", " a b");
  EXPECT_EQ(ReadBytes(folder / "t.txt"), " a b");
}

TEST(TextFile, ChunkedReadingDecodesSequencesCutByAChunk) {
  TempFolder folder;
  WriteBytes(folder / "u.txt", "\xEF\xBB\xBF" "aä€b😀c");
  WriteBytes(folder / "w.txt", "\xFF\xFE" + Utf16Bytes(u"aä\U0001F600c", true));
  WriteBytes(folder / "l.txt", kUtf32BEMark + Utf32Bytes(U"aä\U0001F600c", false) + std::string("\0\xE4", 2));
  for (std::size_t chunk = 4; chunk < 12; ++chunk) {
    std::string text;
    ReadAnsiChunks(folder / "u.txt", [&](std::string_view part) { text += part; }, chunk);
    EXPECT_EQ(text, "a\xE4\x80" "b?c") << chunk;
    text.clear();
    ReadAnsiChunks(folder / "w.txt", [&](std::string_view part) { text += part; }, chunk);
    EXPECT_EQ(text, "a\xE4?c") << chunk;
    text.clear();
    ReadAnsiChunks(folder / "l.txt", [&](std::string_view part) { text += part; }, chunk);
    EXPECT_EQ(text, "a\xE4?c?") << chunk;  // a cut last unit is one character
  }
}

TEST(TextFile, MissingFileGivesTheOpenMessage) {
  TempFolder folder;
  try {
    ReadTextFile(folder / "none.txt");
    FAIL();
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Datei " + Utf8Path(folder / "none.txt") +
                                                  " kann nicht geöffnet werden. "));
  }
  EXPECT_THROW(WriteAnsiText(folder / "no" / "x.txt", "x"), Error);
}

// The first lines of a text cost what they need: the rest of a huge file is never read.
TEST(TextFile, FirstLinesOnly) {
  test::TempFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t maxLines;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"fewer lines than asked", "a\r\nb", 11, {"a", "b"}},
      {"cut after two", "a\nb\nc\n", 2, {"a", "b"}},
      {"UTF-16 with its mark", std::string("\xFF\xFE" "a\0\n\0b\0", 7), 1, {"a"}},
  };
  for (const Case& c : cases) {
    test::WriteBytes(folder / "t.txt", c.bytes);
    EXPECT_EQ(ReadTextFile(folder / "t.txt", c.maxLines).lines, c.lines) << c.what;
  }
  // Two lines, then 64 GB of one line without end (a sparse file): read whole, it would
  // never fit in memory.
  test::WriteBytes(folder / "huge.txt", "eins\nzwei\n");
  std::filesystem::resize_file(folder / "huge.txt", std::uintmax_t{1} << 36);
  EXPECT_EQ(ReadTextFile(folder / "huge.txt", 2).lines, (std::vector<std::string>{"eins", "zwei"}));
}

// How a text without a mark is taken, and what a mark or a choice decides.
TEST(TextForm, DetectionTable) {
  struct Case {
    const char* what;
    std::string bytes;
    EncodingChoice choice;
    TextForm form;
  };
  const TextForm ansi{TextEncoding::Ansi, false}, utf8{TextEncoding::Utf8, false};
  const Case cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF" "abc", EncodingChoice::kAnsi, {TextEncoding::Utf8, true}},
      {"UTF-16 LE mark", "\xFF\xFE" "a", EncodingChoice::kAuto, {TextEncoding::Utf16LE, true}},
      {"UTF-16 BE mark", "\xFE\xFF", EncodingChoice::kUtf8, {TextEncoding::Utf16BE, true}},
      {"pure ASCII", "Die Katze.", EncodingChoice::kAuto, ansi},
      {"valid UTF-8", "F\xC3\xBCr \xE2\x80\x9E" "Anna\xE2\x80\x9C", EncodingChoice::kAuto, utf8},
      {"ANSI umlauts", "F\xFCr \x84" "Anna\x93", EncodingChoice::kAuto, ansi},
      {"ANSI bytes that look like a lead byte", "\xC3 la carte \xE4", EncodingChoice::kAuto, ansi},
      {"a sequence cut at the end", "Stra\xC3\x9F" "e \xE2\x80", EncodingChoice::kAuto, ansi},
      {"valid UTF-8, ANSI chosen", "F\xC3\xBCr", EncodingChoice::kAnsi, ansi},
      {"ANSI, UTF-8 chosen", "F\xFCr", EncodingChoice::kUtf8, utf8},
      {"UTF-32 LE mark", kUtf32LEMark + Utf32Bytes(U"a", true), EncodingChoice::kAuto, {TextEncoding::Utf32LE, true}},
      {"UTF-32 BE mark", kUtf32BEMark + Utf32Bytes(U"a", false), EncodingChoice::kAnsi, {TextEncoding::Utf32BE, true}},
      {"UTF-16 LE without mark", Utf16Bytes(u"Für „Anna“ – schön", true), EncodingChoice::kAuto,
       {TextEncoding::Utf16LE, false}},
      {"UTF-16 BE without mark", Utf16Bytes(u"Für „Anna“ – schön", false), EncodingChoice::kAuto,
       {TextEncoding::Utf16BE, false}},
      {"UTF-16 LE without mark, ANSI chosen", Utf16Bytes(u"Die Katze.", true), EncodingChoice::kAnsi,
       {TextEncoding::Utf16LE, false}},
      {"UTF-16 BE of one character", Utf16Bytes(u"a", false), EncodingChoice::kAuto, {TextEncoding::Utf16BE, false}},
      {"UTF-16 LE with a few units of 00 low bytes", Utf16Bytes(u"Ā ist ein A mit Strich, Ȁ auch", true),
       EncodingChoice::kAuto, {TextEncoding::Utf16LE, false}},
      {"UTF-16 LE of an odd byte count", Utf16Bytes(u"Die Katze.", true) + "x", EncodingChoice::kAuto,
       {TextEncoding::Utf16LE, false}},
      {"a stray zero byte, ANSI chosen", std::string("Die Katze schl\xE4" "ft.\0\r\n", 20), EncodingChoice::kAnsi, ansi},
      {"UTF-32 without mark, UTF-8 chosen", Utf32Bytes(U"Die Katze.", true), EncodingChoice::kUtf8, utf8},
  };
  for (const Case& c : cases) EXPECT_EQ(FormOf(c.bytes, c.choice), c.form) << c.what;
}

// Zero bytes that tell no encoding: the text is refused, never read as ANSI or UTF-8.
TEST(TextForm, ZeroBytesThatTellNoEncodingAreRefused) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"UTF-32 LE without mark", Utf32Bytes(U"Die Katze schläft.", true)},
      {"UTF-32 BE without mark", Utf32Bytes(U"Die Katze schläft.", false)},
      {"a stray zero byte in ANSI", std::string("Die Katze schl\xE4" "ft.\0\r\n", 20)},
      {"UTF-16 of another script, few ASCII units", Utf16Bytes(u"一二三四五六七八九十一二三四五六. 七八", true)},
  };
  for (const auto& c : cases) {
    try {
      FormOf(c.bytes);
      ADD_FAILURE() << c.what;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("cannot be told"), std::string::npos) << c.what;
    }
  }
}

// UTF-8 inside, any encoding outside: what ANSI cannot hold is counted, never dropped.
TEST(TextForm, ConversionsCountWhatCannotBeHeld) {
  const std::string utf8 = "F\xC3\xBCr \xE2\x82\xAC \xCE\xB1 \xE2\x86\x90?";  // Für € α ←?
  std::size_t lost = 0;
  EXPECT_EQ(TextFromUtf8(utf8, TextEncoding::Ansi, lost), "F\xFCr \x80 ? ??");
  EXPECT_EQ(lost, 2u);
  lost = 0;
  const std::string utf16 = TextFromUtf8(utf8, TextEncoding::Utf16LE, lost);
  EXPECT_EQ(Utf8FromText(utf16, TextEncoding::Utf16LE), utf8);
  EXPECT_EQ(TextFromUtf8("a\xFF" "b", TextEncoding::Utf8, lost), "a\xEF\xBF\xBD" "b");  // never invalid
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(Utf8FromText("\x81\x8D\xB5", TextEncoding::Ansi), "\xC2\x81\xC2\x8D\xC2\xB5");
  for (const TextEncoding wide : {TextEncoding::Utf32LE, TextEncoding::Utf32BE}) {
    const std::string utf32 = TextFromUtf8(utf8 + "\xF0\x9F\x98\x80", wide, lost);
    EXPECT_EQ(utf32, Utf32Bytes(U"Für € α ←?\U0001F600", wide == TextEncoding::Utf32LE));
    EXPECT_EQ(Utf8FromText(utf32, wide), utf8 + "\xF0\x9F\x98\x80");
  }
  EXPECT_EQ(lost, 0u);
}

// Bytes that form no character of their encoding: each one U+FFFD, and counted.
TEST(TextForm, MalformedCharactersAreCounted) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
    std::string utf8;
    std::size_t malformed;
  };
  const Case cases[] = {
      {"UTF-16 LE, an odd last byte", Utf16Bytes(u"ab", true) + "c", TextEncoding::Utf16LE, "ab" + kReplacement, 1},
      {"UTF-16 BE, a pair", Utf16Bytes(u"a\U0001F600", false), TextEncoding::Utf16BE, "a\xF0\x9F\x98\x80", 0},
      {"UTF-16 BE, a high surrogate at the end", Utf16Bytes(u"a\xD83D", false), TextEncoding::Utf16BE,
       "a" + kReplacement, 1},
      {"UTF-16 LE, a low surrogate alone", Utf16Bytes(u"a\xDE00" u"b", true), TextEncoding::Utf16LE,
       "a" + kReplacement + "b", 1},
      {"UTF-16 LE, two high surrogates, then a pair", Utf16Bytes(u"\xD83D\xD83D\xD83D\xDE00", true),
       TextEncoding::Utf16LE, kReplacement + kReplacement + "\xF0\x9F\x98\x80", 2},
      {"UTF-32 LE, a cut last unit", Utf32Bytes(U"ä", true) + std::string("b\0", 2), TextEncoding::Utf32LE, "\xC3\xA4" + kReplacement, 1},
      {"UTF-32 BE, beyond Unicode and a surrogate", Utf32Bytes(U"a", false) + std::string("\0\x11\0\0\0\0\xD8\0", 8),
       TextEncoding::Utf32BE, "a" + kReplacement + kReplacement, 2},
      {"UTF-8, a lone byte; U+FFFD of the text itself is no loss", "a\xFF" + kReplacement, TextEncoding::Utf8,
       "a" + kReplacement + kReplacement, 1},
  };
  for (const Case& c : cases) {
    std::size_t malformed = 0;
    EXPECT_EQ(Utf8FromText(c.bytes, c.encoding, malformed), c.utf8) << c.what;
    EXPECT_EQ(malformed, c.malformed) << c.what;
  }
}

// One strict reading of UTF-8 wherever the program reads it: the check, the guess of a
// text's encoding, the decoding (each run of bytes that forms no character one U+FFFD,
// counted), the conversions into ANSI and UTF-16, and the escaped form of names.
TEST(Utf8, EveryReaderTakesTheSameBytesAsCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  for (const test::Utf8Case& c : test::Utf8Cases()) {
    const std::string text = "a" + c.bytes + "b";
    const bool valid = c.malformed == 0;
    EXPECT_EQ(IsValidUtf8(text), valid) << c.what;
    EXPECT_EQ(GuessEncoding("\xC3\xA4" + text), valid ? TextEncoding::Utf8 : TextEncoding::Ansi) << c.what;
    std::size_t malformed = 0;
    const std::string decoded = Utf8FromText(text, TextEncoding::Utf8, malformed);
    std::string replaced = "a";
    for (std::size_t i = 0; i < c.malformed; ++i) replaced += kReplacement;
    EXPECT_EQ(decoded, valid ? text : replaced + "b") << c.what;
    EXPECT_EQ(malformed, c.malformed) << c.what;
    EXPECT_TRUE(IsValidUtf8(decoded)) << c.what;
    std::size_t lost = 0;
    EXPECT_EQ(TextFromUtf8(text, TextEncoding::Utf8, lost), decoded) << c.what;
    if (!valid) {
      EXPECT_EQ(AnsiFromUtf8(text), "a" + std::string(c.malformed, '?') + "b") << c.what;
      EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(text)), decoded) << c.what;
      // A name shows every byte of it, however many characters they stand for.
      EXPECT_EQ(Utf8WithBadBytesEscaped(text).size(), 2 + 4 * c.bytes.size()) << c.what;
    }
  }
}

}  // namespace
}  // namespace lexmora
