// The texts' metadata from a CSV table as spreadsheets save it.
#include <gtest/gtest.h>

#include "platform/error.h"
#include "tagging/text_metadata.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

using test::WriteBytes;
using Columns = MetadataColumns;

TEST(TextMetadata, TablesAsSpreadsheetsWriteThem) {
  const std::vector<std::string> files = {"a.txt", "briefe/b.txt"};
  struct Case {
    const char* what;
    std::string table;
    Columns a;  // a.txt's columns
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"commas", "datei,autor,jahr\na.txt,Anna,1901\nbriefe/b.txt,Ben,1902\n", {{"autor", "Anna"}, {"jahr", "1901"}}, {}},
      {"semicolons, CR LF, a name without .txt", "Datei;Autor;Jahr\r\na;M\xC3\xBCller, Anna;1901\r\nbriefe/b;Ben;1902\r\n",
       {{"Autor", "M\xC3\xBCller, Anna"}, {"Jahr", "1901"}}, {}},
      {"CR line ends, as an old spreadsheet saves", "file;autor\ra.txt;\"Anna\rB.\"\rbriefe/b.txt;Ben\r\rc.txt;x\r",
       {{"autor", "Anna\rB."}}, {"T: line 6: no text c.txt among the files of the run"}},
      {"tabs and a mark", "\xEF\xBB\xBF" "file\tauthor\na.txt\tAnna\nbriefe/b.txt\tBen\n", {{"author", "Anna"}}, {}},
      {"quotes holding separators, breaks and quotes",
       "file,title\na.txt,\"Der \"\"Garten\"\", 1.\nTeil\"\nbriefe/b.txt,x\n", {{"title", "Der \"Garten\", 1.\nTeil"}}, {}},
      {"Windows-1252", "file,autor\na.txt,M\xFCller\nbriefe/b.txt,B\n", {{"autor", "M\xC3\xBCller"}}, {}},
      {"short and long rows, an empty header, blank lines", "file,,x\n\na.txt,1\nbriefe/b.txt,1,2,3\n",
       {{"column2", "1"}, {"x", ""}}, {"T: line 4: 1 fields more than the header has columns; left out"}},
      {"a name given twice, and once more with its number", "file,Autor,Autor,Autor_2\na.txt,A1,A2,A3\nbriefe/b.txt,B\n",
       {{"Autor", "A1"}, {"Autor_2", "A2"}, {"Autor_2_2", "A3"}}, {}},
      {"a row for no text, a text without a row", "file,autor\na.txt,Anna\nc.txt,Carl\n", {{"autor", "Anna"}},
       {"T: line 3: no text c.txt among the files of the run", "T: no row for briefe/b.txt"}},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder / "T", c.table);
    const TextMetadata metadata = ReadTextMetadata(folder / "T", files);
    EXPECT_EQ(metadata.byFile.at("a.txt"), c.a) << c.what;
    // Each problem names the table: shown here by its last part.
    std::vector<std::string> problems;
    for (const std::string& problem : metadata.problems) {
      problems.push_back("T");
      problems.back() += std::string_view(problem).substr((folder / "T").string().size());
    }
    EXPECT_EQ(problems, c.problems) << c.what;
  }
  for (const std::string refused : {"", "\n\n", "file,x\na.txt,1\na,2\n"}) {
    WriteBytes(folder / "T", refused);
    EXPECT_THROW(ReadTextMetadata(folder / "T", files), Error) << refused;
  }
  EXPECT_THROW(ReadTextMetadata(folder / "none.csv", files), Error);
}

// A text whose name is no UTF-8 (k\xE4se.txt, from a system that wrote names in ANSI) is
// found by its name as the outputs show it, or as read in ANSI, in a table of any encoding.
TEST(TextMetadata, ANameThatIsNoUtf8IsFound) {
  const std::vector<std::string> files = {"a.txt", "k\xE4se.txt"};
  const char* const tables[] = {
      "file,x\na.txt,1\nk\\xE4se.txt,2\n",       // as the outputs name it
      "file,x\na.txt,1\nk\xC3\xA4se.txt,2\n",      // in a UTF-8 table
      "file,x\na.txt,1\nk\xE4se,2\n",               // in an ANSI table, without .txt
  };
  test::TempFolder folder;
  for (const char* table : tables) {
    WriteBytes(folder / "T", table);
    const TextMetadata metadata = ReadTextMetadata(folder / "T", files);
    ASSERT_TRUE(metadata.byFile.contains("k\xE4se.txt")) << table;
    EXPECT_EQ(metadata.byFile.at("k\xE4se.txt"), (Columns{{"x", "2"}})) << table;
    EXPECT_EQ(metadata.problems, std::vector<std::string>{}) << table;
  }
}

}  // namespace
}  // namespace lexmora
