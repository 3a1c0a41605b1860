#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/line_splitter.h"
#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "temp_folder.h"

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
  };
  TempFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder / c.name, c.bytes);
    const TextFile file = ReadTextFile(folder / c.name);
    EXPECT_EQ(file.encoding, c.encoding) << c.name;
    EXPECT_EQ(file.lines, (Lines{"Gr\xFC\xDF" "e", "Tsch\xFC\xDF"})) << c.name;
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
  for (std::size_t chunk = 4; chunk < 12; ++chunk) {
    std::string text;
    ReadAnsiChunks(folder / "u.txt", [&](std::string_view part) { text += part; }, chunk);
    EXPECT_EQ(text, "a\xE4\x80" "b?c") << chunk;
    text.clear();
    ReadAnsiChunks(folder / "w.txt", [&](std::string_view part) { text += part; }, chunk);
    EXPECT_EQ(text, "a\xE4?c") << chunk;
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
  };
  for (const Case& c : cases) EXPECT_EQ(FormOf(c.bytes, c.choice), c.form) << c.what;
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
}

}  // namespace
}  // namespace lexmora
