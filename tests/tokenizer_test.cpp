#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/code_page.h"
#include "command_output.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

using test::OutputOf;

constexpr const char* kProgram = LEXMORA_DEMO_ROOT "/cmd/tokenize";
// The script loads no modules; here it runs under strict and warnings, and what they
// would say lands among the tokens.
constexpr const char* kPerlScript = "perl -Mstrict -w " LEXMORA_DEMO_ROOT "/cmd/tokenize.pl";

// The tokens the tokenizer writes for a file, as the template calls it (with its error
// stream), or for the same text on standard input.
std::string Tokenize(const char* tokenizer, const std::filesystem::path& file, bool asInput = false) {
  std::string command = tokenizer;
  command += " -a " LEXMORA_DEMO_ROOT "/lib/german-abbreviations ";
  command += asInput ? "< '" : "'";
  command += file.string();
  command += "' 2>&1";
  return OutputOf(command);
}

// The Windows template calls the tokenizer program instead of the Perl script: both
// must give the same tokens, byte for byte, or the two systems' lists would differ.
TEST(Tokenizer, ProgramAndPerlScriptAgree) {
  const std::string texts[] = {
      "Am 3. M\xE4rz, d.h. z.B. am 15.12.2026, sagte Dr. Weber: \x84Wir kommen um 20 Uhr.\x93",
      "\xEF\xBB\xBF\xE2\x80\x9EJa\xE2\x80\x9C, sagt sie \xC2\xBB" "dort\xC2\xAB \xE2\x80\x93 1..2 (3.) x... ...",
      "<p> <a>b> < > ' '' \"'x'\" Geht's? -- / a/b !? 2,5,",
      "\r\n\t leer \x0B\x0C zeilen \r\r",
      "",
      // Whether a text is UTF-8 is decided by one table in each: a text that is not
      // well-formed is read byte by byte, which splits the dash in "x—" after its second byte.
      "\xC0\xAF x\xE2\x80\x94",          // overlong
      "\xE0\x9F\xBF x\xE2\x80\x94",      // overlong, three bytes
      "\xED\xA0\x80 x\xE2\x80\x94",      // a surrogate
      "\xED\x9F\xBF x\xE2\x80\x94",      // the last before the surrogates
      "\xF4\x90\x80\x80 x\xE2\x80\x94",  // above U+10FFFF
      "\xF4\x8F\xBF\xBF x\xE2\x80\x94",  // U+10FFFF
      "\xF0\x9F\x98\x80\xC2\xBB x\xE2\x80\x94",  // four bytes, then a guillemet
      "\xF5\x80\x80\x80 x\xE2\x80\x94",  // no lead byte
      "\xC3\xA4\x80 x\xE2\x80\x94",      // a continuation byte too many
      "x\xE2\x80\x94 \xE2\x80",           // cut off at the end
  };
  test::TempFolder folder;
  for (const std::string& text : texts) {
    const auto file = folder / "text.txt";
    test::WriteBytes(file, text);
    const std::string tokens = Tokenize(kProgram, file);
    EXPECT_EQ(tokens, Tokenize(kPerlScript, file)) << text;
    // Standard input is read twice too, from a copy: the same tokens.
    EXPECT_EQ(Tokenize(kProgram, file, true), tokens) << text;
    EXPECT_EQ(Tokenize(kPerlScript, file, true), tokens) << text;
  }
}

// A text is read a line at a time, twice: whether it is UTF-8 is decided by all its
// lines, the last included, and a line longer than any buffer stays whole.
TEST(Tokenizer, ReadsLongTextsALineAtATime) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::string line = "Ein \xE2\x80\x9EWort\xE2\x80\x9C, z.B. am 3. M\xC3\xA4rz.\r\n";
  std::string manyLines;
  while (manyLines.size() < 300'000) manyLines += line;
  const Case cases[] = {
      {"UTF-8 to the end", manyLines},
      {"a stray byte on the last line", manyLines + "\xE4 x\xE2\x80\x94"},
      {"a stray byte on the first line", "\xE4\n" + manyLines},
      {"a mark, then lines", "\xEF\xBB\xBF" + manyLines},
      {"one line of 200 KB without a break", std::string(200'000, 'w') + " \xE2\x80\x94x " + std::string(70'000, 'v')},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const auto file = folder / "text.txt";
    test::WriteBytes(file, c.text);
    EXPECT_EQ(Tokenize(kProgram, file), Tokenize(kPerlScript, file)) << c.what;
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// A UTF-8 text is read a whole character at a time, an ANSI one a byte at a time: a lone
// dash, guillemet or "Ö" in UTF-8 stays one token, though its last byte is an ANSI quote.
// Each text is tried in UTF-8 and, where it fits, in Windows-1252, where the tokens must
// be the same ones.
TEST(Tokenizer, SplitsWholeCharacters) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"\u00AB \u00BB \u2014 \u2013 \u201E \u201C \u201A \u2018 \u2019 \u201D \u2026",
       {"\u00AB", "\u00BB", "\u2014", "\u2013", "\u201E", "\u201C", "\u201A", "\u2018", "\u2019", "\u201D", "\u2026"}},
      {"\u00ABJa\u00BB \u2014nein\u2013 \u201Eso\u201C, \u201Aoder\u2018.",
       {"\u00AB", "Ja", "\u00BB", "\u2014", "nein", "\u2013", "\u201E", "so", "\u201C", ",", "\u201A", "oder", "\u2018", "."}},
      {"\u00BBStra\u00DFe\u00AB \u2014\u00BB\u00AB\u2014 x\u2014y \u2026\u2026",
       {"\u00BB", "Stra\u00DFe", "\u00AB", "\u2014", "\u00BB", "\u00AB", "\u2014", "x\u2014y", "\u2026", "\u2026"}},
      // Letters whose UTF-8 ends in a byte that is an ANSI quote or dash: Ä Ö ë Ó
      {"\u00C4 \u00D6 No\u00EB \u00C4\u00D6\u00D3. (\u00D6) \u00E4\u00F6\u00FC\u00DF \u20AC.",
       {"\u00C4", "\u00D6", "No\u00EB", "\u00C4\u00D6\u00D3", ".", "(", "\u00D6", ")", "\u00E4\u00F6\u00FC\u00DF", "\u20AC", "."}},
      {"Am 3. M\u00E4rz \u2013 z.B. am 15.12.2026\u2026 \u201EWir\u201C\u2026",
       {"Am", "3.", "M\u00E4rz", "\u2013", "z.B.", "am", "15.12.2026", "\u2026", "\u201E", "Wir", "\u201C", "\u2026"}},
      // Beyond Windows-1252: UTF-8 only.
      {"\u2192\u00BB \U0001F600\u2014 \u00AB\u03A9\u00BB \uFEFFx",
       {"\u2192", "\u00BB", "\U0001F600", "\u2014", "\u00AB", "\u03A9", "\u00BB", "\uFEFFx"}},
      // A byte-order mark is written first, as read, and the rest is read as UTF-8.
      {"\uFEFF\u2014 \u00D6\u00BB", {"\uFEFF\u2014", "\u00D6", "\u00BB"}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::vector<std::string>>> forms{{c.text, c.tokens}};
    if (Utf8FromAnsi(AnsiFromUtf8(c.text)) == c.text) {
      std::vector<std::string> ansiTokens;
      for (const std::string& token : c.tokens) ansiTokens.push_back(AnsiFromUtf8(token));
      forms.emplace_back(AnsiFromUtf8(c.text), ansiTokens);
    }
    for (const auto& [text, tokens] : forms) {
      const auto file = folder / "text.txt";
      test::WriteBytes(file, text);
      EXPECT_EQ(Lines(Tokenize(kProgram, file)), tokens) << text;
      EXPECT_EQ(Lines(Tokenize(kPerlScript, file)), tokens) << text;
    }
  }
}

// A text is UTF-8 only when all of it is: one stray ANSI byte makes the whole text ANSI,
// where the bytes of a UTF-8 dash are three letters of which the last is a quote.
TEST(Tokenizer, TextWithAStrayByteIsAnsi) {
  test::TempFolder folder;
  const auto file = folder / "text.txt";
  test::WriteBytes(file, "\xE4 x\xE2\x80\x94 \xC2\xAB");
  const std::vector<std::string> tokens{"\xE4", "x\xE2\x80", "\x94", "\xC2", "\xAB"};
  EXPECT_EQ(Lines(Tokenize(kProgram, file)), tokens);
  EXPECT_EQ(Lines(Tokenize(kPerlScript, file)), tokens);
}

}  // namespace
}  // namespace lexmora
