#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/code_page.h"
#include "command_output.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClassicRoot = LEXMORA_DEMO_ROOT;  // Windows-1252 parameter file
constexpr const char* kUtf8Root = LEXMORA_DEMO_UTF8_ROOT;

using test::OutputOf;

// Tokenizer and tagger of one installation, piped as the batch template pipes them.
std::string Tag(const std::string& root, const fs::path& text, const std::string& options) {
  std::string command = "perl " + root + "/cmd/tokenize.pl -a " + root + "/lib/german-abbreviations '";
  command += text.string();
  command += "' | " + root + "/bin/tree-tagger " + root + "/lib/german.par -token -lemma -sgml -quiet " + options;
  return OutputOf(command);
}

constexpr const char* kText = "\u201EDie Stra\u00DFe ist sch\u00F6n\u201C, sagt J\u00FCrgen \u2014 \u00ABWir zahlen 5 \u20AC f\u00FCr"
                              " \u00C4pfel und \u00D6l.\u00BB Brelloh \u00FCbt.\r\n<p>\r\nDie Katzen schliefen.";

// Token, tag and lemma of each token of kText, in UTF-8.
constexpr const char* kTagged =
    "\u201E\t$(\t\u201E\n"
    "Die\tART\tdie\n"
    "Stra\u00DFe\tNN\tStra\u00DFe\n"
    "ist\tVAFIN\tsein\n"
    "sch\u00F6n\tADJD\tsch\u00F6n\n"
    "\u201C\t$(\t\u201C\n"
    ",\t$,\t,\n"
    "sagt\tVVFIN\tsagen\n"
    "J\u00FCrgen\tNN\t<unknown>\n"
    "\u2014\t$(\t\u2014\n"
    "\u00AB\t$(\t\u00AB\n"
    "Wir\tPPER\twir\n"
    "zahlen\tVVFIN\tzahlen\n"
    "5\tCARD\t@card@\n"
    "\u20AC\tNN\t\u20AC\n"
    "f\u00FCr\tAPPR\tf\u00FCr\n"
    "\u00C4pfel\tNN\tApfel\n"
    "und\tKON\tund\n"
    "\u00D6l\tNN\t\u00D6l\n"
    ".\t$.\t.\n"
    "\u00BB\t$(\t\u00BB\n"
    "Brelloh\tNN\t<unknown>\n"
    "\u00FCbt\tVVFIN\t<unknown>\n"
    ".\t$.\t.\n"
    "<p>\n"
    "Die\tART\tdie\n"
    "Katzen\tNN\tKatze\n"
    "schliefen\tVVFIN\tschlafen\n"
    ".\t$.\t.\n";

// kTagged as -no-unknown has it: the lemma of an unknown word is the word.
std::string WithTokensForUnknown(std::string tagged) {
  for (std::size_t at; (at = tagged.find("\t<unknown>\n")) != std::string::npos;) {
    const std::size_t start = tagged.rfind('\n', at) + 1;  // npos + 1 == 0 on the first line
    const std::string token = tagged.substr(start, tagged.find('\t', start) - start);
    tagged.replace(at + 1, 9, token);
  }
  return tagged;
}

// Each installation takes its input and writes its lemmas in its parameter file's
// encoding: the same text, saved in that encoding, gets the same tokens, tags and
// lemmas from both. A UTF-8 byte-order mark is no token.
TEST(DemoTagger, EachInstallationTagsInItsParameterFilesEncoding) {
  struct Case {
    const char* name;
    const char* root;
    bool ansi;
    const char* prefix;  // bytes before the text
    bool noUnknown;
  };
  const Case cases[] = {
      {"classic", kClassicRoot, true, "", false},
      {"UTF-8", kUtf8Root, false, "", false},
      {"UTF-8 with a mark", kUtf8Root, false, "\xEF\xBB\xBF", false},
      {"classic -no-unknown", kClassicRoot, true, "", true},
      {"UTF-8 -no-unknown", kUtf8Root, false, "", true},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const std::string expected = c.noUnknown ? WithTokensForUnknown(kTagged) : kTagged;
    const fs::path text = folder / "text.txt";
    test::WriteBytes(text, c.prefix + (c.ansi ? AnsiFromUtf8(kText) : std::string(kText)));
    const std::string tagged = Tag(c.root, text, c.noUnknown ? "-no-unknown" : "");
    EXPECT_EQ(c.ansi ? Utf8FromAnsi(tagged) : tagged, expected) << c.name;
    if (c.ansi) {
      EXPECT_EQ(tagged, AnsiFromUtf8(expected)) << c.name;
    }
  }
}

// The parameter file decides the encoding, not the input, which is never guessed from a
// byte-order mark: a text in the other encoding passes through unchanged, and its word
// with an umlaut is not found.
TEST(DemoTagger, TextInTheOtherEncodingIsNotConverted) {
  struct Case {
    const char* root;
    std::string text;
    std::string token;
  };
  const std::string utf8 = "sch\u00F6n", ansi = AnsiFromUtf8(utf8), mark = "\xEF\xBB\xBF";
  const Case cases[] = {
      {kClassicRoot, utf8, utf8},
      {kClassicRoot, mark + utf8, mark + utf8},  // in ANSI the mark's bytes are letters
      {kUtf8Root, ansi, ansi},
      {kUtf8Root, mark + ansi, ansi},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    const fs::path text = folder / "text.txt";
    test::WriteBytes(text, c.text);
    const std::string tagged = Tag(c.root, text, "");
    EXPECT_TRUE(tagged.starts_with(c.token + "\t")) << c.root << ": " << tagged;
    EXPECT_TRUE(tagged.ends_with("\t<unknown>\n")) << c.root << ": " << tagged;
    EXPECT_EQ(std::count(tagged.begin(), tagged.end(), '\n'), 1) << c.root << ": " << tagged;
  }
}

}  // namespace
}  // namespace lexmora
