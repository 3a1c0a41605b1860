#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "temp_folder.h"

namespace lexmora {
namespace {

std::string Output(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
  return out;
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
  };
  test::TempFolder folder;
  int i = 0;
  for (const std::string& text : texts) {
    const auto file = folder / ("t" + std::to_string(i++) + ".txt");
    test::WriteBytes(file, text);
    const std::string arguments = " -a " LEXMORA_DEMO_ROOT "/lib/german-abbreviations '" + file.string() + "'";
    EXPECT_EQ(Output(LEXMORA_DEMO_ROOT "/cmd/tokenize" + arguments),
              Output("perl " LEXMORA_DEMO_ROOT "/cmd/tokenize.pl" + arguments))
        << text;
  }
}

}  // namespace
}  // namespace lexmora
