#include <gtest/gtest.h>

#include "platform/error.h"
#include "profiles/tag_transfer_table.h"
#include "temp_folder.h"
#include "transfer/stream_transfer.h"

namespace lexmora {
namespace {

std::string Streamed(std::string_view text, std::size_t chunk, const TargetSets& sets,
                     const TransferOptions& options) {
  std::string out;
  StreamTransfer transfer(sets, options, [&](std::string_view part) { out += part; });
  for (std::size_t at = 0; at < text.size(); at += chunk) transfer.Feed(text.substr(at, chunk));
  transfer.Finish();
  return out;
}

TEST(StreamTransfer, EqualsTheWholeTextAtEveryChunkSize) {
  TagTransferTable table;
  table.SetTarget(table.Find("NN"), "token_POS");
  table.SetTarget(table.Find("ART"), "lemma_POS");
  table.SetTarget(table.Find("$."), "POS");
  table.SetChecked(table.Find("KON"), false);
  const TargetSets sets = BuildTargetSets(table.Rows());
  const std::string list =
      "Die\tART\tdie\r\nHunde\tNN\tHund\r\nund\tKON\tund\rdie\tART\tdie\n"
      "Weiden\tNN\tWeide|Weiden\r\n\r\nohne Tab\nX\tNE\t<UNKNOWN>\n3\tCARD\t@card@\r\n.\t$.\t.";
  for (const TransferOptions options : {TransferOptions{}, TransferOptions{false, false, false}}) {
    const std::string whole = TransferTaggedList(list, sets, options);
    for (std::size_t chunk = 1; chunk <= list.size(); ++chunk) {
      EXPECT_EQ(Streamed(list, chunk, sets, options), whole) << "chunk " << chunk;
    }
  }
}

TEST(StreamTransfer, FileOutputIsTheLineWithoutBreak) {
  test::TempFolder folder;
  test::WriteBytes(folder / "in.txt", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\tNN\tGru\xC3\x9F\r\n");
  const TargetSets sets = BuildTargetSets(TagTransferTable().Rows());
  TransferTaggedListFile(folder / "in.txt", folder / "out.txt", sets, {});
  EXPECT_EQ(test::ReadBytes(folder / "out.txt"), " Gru\xDF");
  test::WriteBytes(folder / "empty.txt", "");
  TransferTaggedListFile(folder / "empty.txt", folder / "out.txt", sets, {});
  EXPECT_EQ(test::ReadBytes(folder / "out.txt"), "");
}

TEST(StreamTransfer, ListThatCannotBeReadLeavesTheTextAsItWas) {
  test::TempFolder folder;
  const TargetSets sets = BuildTargetSets(TagTransferTable().Rows());
  struct Case {
    const char* what;
    const char* earlier;  // the text's content before, or nothing
  };
  for (const Case& c : {Case{"no text before", nullptr}, Case{"an earlier text", "earlier"}}) {
    if (c.earlier) test::WriteBytes(folder / "tf_l.txt", c.earlier);
    EXPECT_THROW(TransferTaggedListFile(folder / "missing.txt", folder / "tf_l.txt", sets, TransferOptions()), Error)
        << c.what;
    EXPECT_EQ(std::filesystem::exists(folder / "tf_l.txt"), c.earlier != nullptr) << c.what;
    if (c.earlier) EXPECT_EQ(test::ReadBytes(folder / "tf_l.txt"), c.earlier) << c.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), c.earlier ? 1 : 0) << c.what;
  }
}

// Files are converted in blocks cut at line starts, several at once; the blocks must
// never change a byte, whatever the line ends and wherever the megabytes fall.
TEST(StreamTransfer, FileInBlocksEqualsTheWholeText) {
  const std::string kinds[] = {"Hund\tNN\tHund|Hunde\r\n", "der\tART\tdie\n", "ganz ohne Tab\r",
                               "\r\n", "x\tCARD\t@card@\r"};
  std::string list;
  for (std::size_t i = 0; list.size() < 3'500'000; ++i) list += kinds[(i * 7 + i / 3) % 5];
  std::string crOnly;
  while (crOnly.size() < 2'500'000) crOnly += "nur\tCR\tnur\r";
  TagTransferTable table;
  table.SetTarget(table.Find("NN"), "lemma_POS");
  const TargetSets sets = BuildTargetSets(table.Rows());
  test::TempFolder folder;
  for (const std::string& text : {list, crOnly, list + "ohne Umbruch am Ende"}) {
    test::WriteBytes(folder / "in.txt", text);
    TransferTaggedListFile(folder / "in.txt", folder / "out.txt", sets, {});
    EXPECT_EQ(test::ReadBytes(folder / "out.txt"), TransferTaggedList(text, sets, {}));
  }
}

}  // namespace
}  // namespace lexmora
