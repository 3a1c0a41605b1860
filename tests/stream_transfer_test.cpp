#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/error.h"
#include "platform/line_splitter.h"
#include "profiles/tag_transfer_table.h"
#include "temp_folder.h"
#include "transfer/corpus_format.h"
#include "transfer/line_converter.h"
#include "transfer/stream_transfer.h"
#include "transfer/tag_tally.h"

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

// A table with every kind of target, and a list whose lines lie on both sides of each
// length the fast paths care about: lines found in windows of 64 bytes, tags of up to
// seven bytes and lemmas of 1 to 16 moved wide, lemmas a token may replace, bars, and
// every kind of break, with empty lines, lines of one TAB or none, and a last line
// without break. Two token_POS tags put the empty tag in that set, so that an empty
// line writes " _": a CR LF taken for two breaks shows. Paragraph marks stand first, in
// a row and before the last line.
TargetSets MixedSets() {
  TagTransferTable table;
  table.SetTarget(table.Find("NN"), "token_POS");
  table.SetTarget(table.Find("VVFIN"), "token_POS");
  table.SetTarget(table.Find("ART"), "lemma_POS");
  table.SetTarget(table.Find("$."), "POS");
  table.SetTarget(table.Find("ADJA"), "token");
  table.SetChecked(table.Find("KON"), false);
  return BuildTargetSets(table.Rows());
}
const std::string kMixedList =
    "<lexmora-paragraph/>\r\n"
    "Die\tART\tdie\r\nHunde\tNN\tHund\r\nund\tKON\tund\rdie\tART\tdie\n"
    "Weiden\tNN\tWeide|Weiden\r\n\r\nohne Tab\nX\tNE\t<UNKNOWN>\n3\tCARD\t@card@\r\n"
    "Brelloh\tNE\t<UnKnOwN>\rCaesar\tNE\tCaesar\n<lexmora-paragraph/>\r<lexmora-paragraph/>\nC\tNE\tCARDS\n@\tXY\t@ord@\r\n"
    "Donaudampfschiff\tNN\tDonaudampfschifffahrt|Donau\n"                   // a lemma of more than 16
    "x\tVERYLONGTAG\ty\nx\tAPPRART\ty\nx\tPPOSATX\ty\nx\t12345678\ty\n"  // tags of 11, 7, 7, 8
    "a\tART\tb\tc\td\n\t\t\n\tART\t\nnur ein\tTab\n"
    "w\tADV\tWeide|Weiden|Wei\n|\tNE\t|\nx\tNN\t\n"                       // lemmas of 16 and 1, none
    "Hausbesitzerinnen\tADJA\tHausbesitzerin\r\n"                           // 31 bytes before its break
    "Hausbesitzerinnen\tNN\tHausbesitzerinnen\r\n"                          // 38
    "sehr lange Zeile ohne Tab, mehr als zweiunddreissig Bytes\r"
    "noch eine, laenger als die vierundsechzig Bytes eines Fensters\tNN\tx\r\n"
    "<Arne>\r\n<SNIP>\n<arne@example.org>\r<>\n<\n<nicht>zu\n\t<x>\n"  // markup, and lines that are not
    "\t<lexmora-paragraph/>\n<lexmora-paragraph/>\r\n"
    ".\t$.\t.";
std::vector<TransferOptions> EveryOption() {
  TransferOptions lines;
  lines.sentencePerLine = true;
  TransferOptions utf8Sign;
  utf8Sign.microSign = kMicroSignUtf8;
  TransferOptions markup;
  markup.keepMarkup = true;
  TransferOptions markupLines = lines;
  markupLines.keepMarkup = true;
  TransferOptions paragraphs;
  paragraphs.keepParagraphs = true;
  TransferOptions paragraphLines = lines;
  paragraphLines.keepParagraphs = true;
  TransferOptions paragraphMarkupLines = markupLines;
  paragraphMarkupLines.keepParagraphs = true;
  return {TransferOptions{}, TransferOptions{false, false, false}, lines, utf8Sign, markup, markupLines,
          paragraphs, paragraphLines, paragraphMarkupLines};
}

// The stream converts lines where a chunk holds them whole and joins the rest.
TEST(StreamTransfer, EqualsTheWholeTextAtEveryChunkSize) {
  const TargetSets sets = MixedSets();
  for (const TransferOptions& options : EveryOption()) {
    const std::string whole = TransferTaggedList(kMixedList, sets, options);
    for (std::size_t chunk = 1; chunk <= kMixedList.size(); ++chunk) {
      EXPECT_EQ(Streamed(kMixedList, chunk, sets, options), whole) << "chunk " << chunk;
    }
  }
}

// A file's blocks are converted where the bytes after their end may be read (zeroes),
// by the loop for AVX2 where the processor has it and by the plain one elsewhere: both
// give the plain rules' bytes for the list cut at every byte, and when the output has
// room for a few lines at a time.
TEST(LineConverter, PaddedLoopsEqualTheWholeText) {
  const TargetSets sets = MixedSets();
  for (const TransferOptions& options : EveryOption()) {
    for (const bool wide : {false, true}) {
      if (wide && !bytes::HasWideBytes()) continue;
      MembershipCache cache(sets);
      LineConverter converter(cache, options, wide);
      std::vector<char> out(converter.Bound(100));
      for (std::size_t size = 0; size <= kMixedList.size(); ++size) {
        std::string in = kMixedList.substr(0, size);
        in.append(LineConverter::kInputSlack, '\0');
        const char* from = in.data();
        const char* const end = in.data() + size;
        std::string text;
        LineState state;
        for (bool full = true; full;) {
          const LineConverter::Result result = converter.Convert(
              from, end, end + LineConverter::kInputSlack, out.data(), out.data() + out.size(), true, state);
          text.append(out.data(), result.out);
          from = result.in;
          full = result.outputFull;
        }
        FinishLines(text, options, state);
        EXPECT_EQ(text, TransferTaggedList(kMixedList.substr(0, size), sets, options))
            << (wide ? "AVX2, " : "") << size << " bytes";
      }
    }
  }
}

// A line longer than the stream's output buffer goes through the plain rules.
TEST(StreamTransfer, LineLongerThanItsBuffer) {
  const TargetSets sets = BuildTargetSets(TagTransferTable().Rows());
  std::string lemma;
  while (lemma.size() < 400'000) lemma += "Weide|Weiden";
  const std::string list = "a\tNN\tb\r\nlang\tNN\t" + lemma + "\r\nc\tNN\td\r\n" + lemma;
  for (std::size_t chunk : {std::size_t{1000}, std::size_t{65536}, list.size()}) {
    EXPECT_EQ(Streamed(list, chunk, sets, {}), TransferTaggedList(list, sets, {})) << "chunk " << chunk;
  }
}

// The scanner's places, in order, are those of every TAB, CR and LF, wherever its
// windows and refills fall; the portable masks are the SSE2 and AVX2 ones, byte for byte.
TEST(TabAndBreakScanner, FindsEveryTabAndBreak) {
  std::mt19937 random(7);
  const char alphabet[] = {'\t', '\n', '\r', 'a', 'b', '\0', '\x89', '\x8A', '\x8D', ' ', '|'};
  for (std::size_t size : {0, 1, 31, 63, 64, 65, 255, 256, 257, 1000, 5000}) {
    std::string text(size + 64, '\0');
    for (char& c : text) c = alphabet[random() % (random() % 3 == 0 ? 11 : 3)];
    for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      if (from > size) continue;
      const char* begin = text.data() + from;
      const char* end = text.data() + size;
      TabAndBreakScanner::Places places;
      TabAndBreakScanner scanner(begin, end, places);
      for (const char* p = begin; p != end; ++p) {
        if (*p == '\t' || *p == '\n' || *p == '\r') {
          ASSERT_EQ(scanner.Next(), p) << size << " from " << from;
        }
      }
      EXPECT_EQ(scanner.Next(), end);
      EXPECT_EQ(scanner.Next(), end);
    }
    for (std::size_t at = 0; at + 64 <= text.size(); ++at) {
      const char* p = text.data() + at;
      EXPECT_EQ(bytes::TabsAndBreaks64(p), bytes::portable::TabsAndBreaks64(p));
#if defined(LEXMORA_WIDE_BYTES)
      if (bytes::HasWideBytes()) {
        EXPECT_EQ(bytes::TabsAndBreaks64Wide(p), bytes::portable::TabsAndBreaks64(p));
      }
#endif
      EXPECT_EQ(bytes::Equal16(p, '|'), bytes::portable::Equal16(p, '|'));
      EXPECT_EQ(bytes::Equal16(p, '\x89'), bytes::portable::Equal16(p, '\x89'));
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
    if (c.earlier) {
      EXPECT_EQ(test::ReadBytes(folder / "tf_l.txt"), c.earlier) << c.what;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), c.earlier ? 1 : 0) << c.what;
  }
}

// Files are converted in blocks cut at line starts, several at once; the blocks must
// never change a byte, whatever the line ends and wherever the megabytes fall.
TEST(StreamTransfer, FileInBlocksEqualsTheWholeText) {
  const std::string kinds[] = {"Hund\tNN\tHund|Hunde\r\n", "der\tART\tdie\n", "ganz ohne Tab\r",
                               "\r\n", "x\tCARD\t@card@\r", "<SNIP>\r\n", "<lexmora-paragraph/>\n"};
  std::string list;
  for (std::size_t i = 0; list.size() < 3'500'000; ++i) list += kinds[(i * 7 + i / 3) % 7];
  std::string crOnly;
  while (crOnly.size() < 2'500'000) crOnly += "nur\tCR\tnur\r";
  TagTransferTable table;
  table.SetTarget(table.Find("NN"), "lemma_POS");
  const TargetSets sets = BuildTargetSets(table.Rows());
  TransferOptions lines;
  lines.sentencePerLine = true;
  TransferOptions markup;
  markup.keepMarkup = true;
  TransferOptions paragraphs;
  paragraphs.keepParagraphs = true;
  test::TempFolder folder;
  for (const std::string& text : {list, crOnly, list + "ohne Umbruch am Ende"}) {
    test::WriteBytes(folder / "in.txt", text);
    for (const TransferOptions& options : {TransferOptions{}, lines, markup, paragraphs}) {
      TransferTaggedListFile(folder / "in.txt", folder / "out.txt", sets, options);
      EXPECT_EQ(test::ReadBytes(folder / "out.txt"), TransferTaggedList(text, sets, options));
    }
  }
}

// A line longer than a block is read again field by field, so memory stays flat; every
// field may be the long one, under every kind of target, and its break may stand at a
// block's edge (a CR there, with or without its LF in the next block).
TEST(StreamTransfer, FileLinesLongerThanABlock) {
  const std::size_t kLong = 2'500'000;  // longer than the two blocks a lane holds
  const std::string many(kLong, 'w');
  std::string bars;
  while (bars.size() < kLong) bars += "ab|c";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"a long lemma with bars", "Wort\tNN\t" + bars + "\r\nnach\tAPPR\tnach\r\n"},
      {"a long token, a lemma a token replaces", many + "\tNE\t<UNKNOWN>\nx\tNN\ty"},
      {"a long tag, in no set", "t\t" + many + "\tl\r\n"},
      {"a long line without TAB", many + "\rnext\tNN\tline\r\n"},
      {"a long line with one TAB", "token\t" + many + "\n"},
      {"many TABs in a long lemma", "t\tNN\t" + std::string(kLong, '\t') + "\n"},
      {"the last line, long and without break", "a\tNN\tb\n" + many},
      {"a CR at the end of a block, its LF next",
       std::string(2 * (1 << 20) - 1, 'x') + "\r\n" + "b\tNN\tc\r\n"},
      {"a CR at the end of a block, no LF next", std::string(2 * (1 << 20) - 1, 'x') + "\r" + "b\tNN\tc\r\n"},
      {"an empty lemma after a long token", many + "\tNN\t\r\n"},
      {"long markup", "<" + many + ">\r\nnext\tNN\tline\r\n"},
      {"long markup after a TAB", "\t<" + many + ">\n"},
      {"long, like markup but with a token", "t\t\t<" + many + ">\n"},
  };
  TagTransferTable mixed;
  mixed.SetTarget(mixed.Find("NN"), "token_POS");
  mixed.SetTarget(mixed.Find("NE"), "lemma_POS");
  TagTransferTable everyKind;  // every target for the empty tag of a line without two TABs
  everyKind.SetTarget(everyKind.Find("NN"), "POS");
  everyKind.SetTarget(everyKind.Find("NE"), "token");
  everyKind.SetTarget(everyKind.Find("ART"), "token_POS");
  everyKind.SetTarget(everyKind.Find("ADV"), "lemma_POS");
  everyKind.SetTarget(everyKind.Find("APPR"), "token_POS");
  everyKind.SetTarget(everyKind.Find("ADJA"), "lemma_POS");
  everyKind.SetTarget(everyKind.Find("ADJD"), "POS");
  everyKind.SetTarget(everyKind.Find("CARD"), "token");
  test::TempFolder folder;
  for (const TagTransferTable& table : {TagTransferTable(), mixed, everyKind}) {
    const TargetSets sets = BuildTargetSets(table.Rows());
    TransferOptions markup;
    markup.keepMarkup = true;
    for (const TransferOptions& options : {TransferOptions{}, TransferOptions{false, false, false}, markup}) {
      for (const Case& c : cases) {
        test::WriteBytes(folder / "in.txt", c.text);
        TransferTaggedListFile(folder / "in.txt", folder / "out.txt", sets, options);
        EXPECT_TRUE(test::ReadBytes(folder / "out.txt") == TransferTaggedList(c.text, sets, options)) << c.what;
      }
    }
  }
}

// Markup the tokenizer put on lines of its own goes as the table has the empty tag, which
// is in every set of two tags or more; kept, it is written as it stands wherever it
// stood. The plain rules and a file's converter alike, against texts written out.
TEST(StreamTransfer, MarkupLinesLeftOutOrKept) {
  const std::string list =
      "Hallo\tITJ\thallo\r\n<Arne>\r\nwie\tPWAV\twie\r\n<arne@example.org>\r\n.\t$.\t.\r\n<SNIP>\r\n";
  const auto allTo = [](const char* target) {
    TagTransferTable table;
    for (std::size_t row = 0; row < table.Rows().size(); ++row) table.SetTarget(row, target);
    return BuildTargetSets(table.Rows());
  };
  struct Case {
    const char* target;
    bool keep;
    bool sentences;
    bool leftOut;
    std::string text;
  };
  const Case cases[] = {
      {"lemma", false, false, false, " hallo <Arne> wie <arne@example.org> . <SNIP>"},
      {"lemma", true, false, false, " hallo <Arne> wie <arne@example.org> . <SNIP>"},
      {"token", false, false, true, " Hallo wie ."},
      {"token", true, false, false, " Hallo <Arne> wie <arne@example.org> . <SNIP>"},
      {"token", true, true, false, "Hallo <Arne> wie <arne@example.org> .\n<SNIP>\n"},
      {"token_POS", false, false, true, " Hallo_ITJ _ wie_PWAV _ ._$. _"},
      {"token_POS", true, false, false, " Hallo_ITJ <Arne> wie_PWAV <arne@example.org> ._$. <SNIP>"},
      {"lemma_POS", false, false, false, " hallo_ITJ <Arne>_ wie_PWAV <arne@example.org>_ ._$. <SNIP>_"},
      {"POS", false, false, true, " ITJ PWAV $."},
  };
  test::TempFolder folder;
  test::WriteBytes(folder / "in.txt", list);
  for (const Case& c : cases) {
    const TargetSets sets = allTo(c.target);
    TransferOptions options;
    options.keepMarkup = c.keep;
    options.sentencePerLine = c.sentences;
    const std::string what = std::string(c.target) + (c.keep ? " keep" : "") + (c.sentences ? " lines" : "");
    EXPECT_EQ(TransferTaggedList(list, sets, options), c.text) << what;
    TransferTaggedListFile(folder / "in.txt", folder / "out.txt", sets, options);
    EXPECT_EQ(test::ReadBytes(folder / "out.txt"), c.text) << what;
    EXPECT_EQ(LeavesMarkupOut(sets, options), c.leftOut) << what;
  }
}

// Paragraph marks write breaks: in one line of text the next piece comes after a "\n"
// instead of its blank, a line a sentence has an empty line between paragraphs. Marks in
// a row give one break, those before the first piece or after the last none, and a mark
// is never markup, whatever the table or keepMarkup. The plain rules, an ANSI file, a
// UTF-8 list through a converter and a stream of it alike; without the option a mark is
// markup as before.
TEST(StreamTransfer, ParagraphMarksBreakTheText) {
  const std::string mark(kParagraphMark);
  const std::string two = "Die\tART\tdie\nKatze\tNN\tKatze\n.\t$.\t.\n" + mark + "\nDer\tART\tdie\nHund\tNN\tHund\n.\t$.\t.\n";
  const auto allTo = [](const char* target) {
    TagTransferTable table;
    for (std::size_t row = 0; row < table.Rows().size(); ++row) table.SetTarget(row, target);
    return table.Rows();
  };
  TagTransferTable noConjunctions;
  noConjunctions.SetChecked(noConjunctions.Find("KON"), false);
  struct Case {
    const char* what;
    std::string list;
    std::vector<TagRow> rows;
    bool paragraphs;
    bool sentences;
    bool keepMarkup;
    std::string text;
  };
  const std::vector<TagRow> lemmas = TagTransferTable().Rows();
  const Case cases[] = {
      {"two paragraphs", two, lemmas, true, false, false, " die Katze .\ndie Hund ."},
      {"two paragraphs, a line a sentence", two, lemmas, true, true, false, "die Katze .\n\ndie Hund .\n"},
      {"without the option the mark is markup", two, lemmas, false, false, false,
       " die Katze . " + mark + " die Hund ."},
      {"a token table leaves markup out, not the break", two, allTo("token"), true, false, false,
       " Die Katze .\nDer Hund ."},
      {"lemma_POS", two, allTo("lemma_POS"), true, false, false, " die_ART Katze_NN ._$.\ndie_ART Hund_NN ._$."},
      {"marks first, last and in a row give one break, CR LF",
       mark + "\r\n" + mark + "\r\na\tNN\ta\r\n" + mark + "\r\n" + mark + "\rb\tNN\tb\r\n" + mark + "\r\n", lemmas,
       true, false, false, " a\nb"},
      {"a line a sentence, a paragraph that ends without a full stop",
       "Kapitel\tNN\tKapitel\n" + mark + "\nJa\tITJ\tja\n.\t$.\t.\n" + mark + "\n", lemmas, true, true, false,
       "Kapitel\n\nja .\n"},
      {"kept markup is written, the mark is not", "<Arne>\n" + mark + "\nhallo\tITJ\thallo\n<SNIP>\n", lemmas, true,
       false, true, " <Arne>\nhallo <SNIP>"},
      {"kept markup, a line a sentence", "<Arne>\n" + mark + "\n<SNIP>\n", allTo("token"), true, true, true,
       "<Arne>\n\n<SNIP>\n"},
      {"nothing written before the mark: no break", "und\tKON\tund\n" + mark + "\na\tNN\ta\n", noConjunctions.Rows(),
       true, false, false, " a"},
      {"a line left out after the mark: the break before the next piece",
       "a\tNN\ta\n" + mark + "\nund\tKON\tund\nb\tNN\tb", noConjunctions.Rows(), true, false, false, " a\nb"},
      {"not a mark: a token, a tag, another lemma", "a\tNN\ta\nx\t\t" + mark + "\n" + mark + "x\nb\tNN\tb\n",
       allTo("lemma"), true, false, false, " a " + mark + " " + mark + "x b"},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    TransferOptions options;
    options.keepParagraphs = c.paragraphs;
    options.sentencePerLine = c.sentences;
    options.keepMarkup = c.keepMarkup;
    const TargetSets sets = BuildTargetSets(c.rows);
    EXPECT_EQ(TransferTaggedList(c.list, sets, options), c.text) << c.what;
    test::WriteBytes(folder / "in.txt", c.list);
    TransferTaggedListFile(folder / "in.txt", folder / "out.txt", sets, options);
    EXPECT_EQ(test::ReadBytes(folder / "out.txt"), c.text) << c.what << ", ANSI file";
    const Utf8Rules utf8 = RulesForUtf8(c.rows, options);
    TaggedListConverter converter(utf8.sets, utf8.options);
    converter.Convert(folder / "in.txt", folder / "out.txt", {TextEncoding::Utf8, {TextEncoding::Utf8, false}});
    EXPECT_EQ(test::ReadBytes(folder / "out.txt"), c.text) << c.what << ", UTF-8 file";
    std::string streamed;
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, c.list.size()}) {
      streamed.clear();
      converter.ConvertStream(
          [&](const auto& sink) {
            for (std::size_t at = 0; at < c.list.size(); at += chunk) sink(std::string_view(c.list).substr(at, chunk));
          },
          [&](std::string_view part) { streamed += part; }, {TextEncoding::Utf8, {TextEncoding::Utf8, false}});
      EXPECT_EQ(streamed, c.text) << c.what << ", UTF-8 stream in chunks of " << chunk;
    }
  }
}

// One converter for many lists, as a command has it: the lanes and memberships it keeps
// from list to list change nothing, files and streams alike, and a list that cannot be
// read fails alone.
TEST(StreamTransfer, ConverterForManyLists) {
  TagTransferTable table;
  table.SetTarget(table.Find("NN"), "lemma_POS");
  const TargetSets sets = BuildTargetSets(table.Rows());
  const TransferOptions options;
  std::string large;
  while (large.size() < 3'000'000) large += "Haus\tNN\tHaus\r\nneu\tADJA\tneu\n";
  const std::string lists[] = {"", "a\tNN\tb\n", large, "Haus\tNEU\tx\n", large + "x\tNEU\ty"};
  test::TempFolder folder;
  TaggedListConverter converter(sets, options);
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(lists); ++i) {
      test::WriteBytes(folder / "in.txt", lists[i]);
      converter.Convert(folder / "in.txt", folder / "out.txt");
      const std::string whole = TransferTaggedList(lists[i], sets, options);
      EXPECT_EQ(test::ReadBytes(folder / "out.txt"), whole) << i;
      std::string streamed;
      converter.ConvertStream([&](const auto& sink) { sink(lists[i]); },
                              [&](std::string_view part) { streamed += part; }, {});
      EXPECT_EQ(streamed, whole) << i;
    }
    EXPECT_THROW(converter.Convert(folder / "missing.txt", folder / "out.txt"), Error);
  }
}

// The tags a list's tokens carry that the table has no row for, counted as the list is
// converted: alike on every path (a small file, a large one on several lanes, a stream,
// a line a sentence), with more distinct tags than the memberships keep and tags longer
// than they keep, and with the empty tag of markup and lines without TABs not counted.
TEST(StreamTransfer, TagsNotInTheTableAreCountedOnEveryPath) {
  TagTransferTable table;
  table.SetChecked(table.Find("KON"), false);  // unchecked, still the table's
  const TargetSets sets = BuildTargetSets(table.Rows());
  std::string small = "Die\tART\tdie\r\nund\tKON\tund\n<SNIP>\nohne Tab\n\t\t\nx\tPROAV\tx\ny\tVERYLONGTAG\ty\n";
  for (int i = 0; i < 3000; ++i) small += "w\tF" + std::to_string(i % 1500) + "\tw\n";  // pushed out of their slots
  small += "z\tPROAV\tz";  // no break at the end
  std::string large;
  while (large.size() < 1'500'000) large += small + "\n";
  const auto expected = [&](const std::string& text) {
    TagTally tally;
    LineSplitter splitter;
    const auto count = [&](std::string_view raw, LineTabs tabs) {
      const TaggedLine line = SplitTaggedLine(raw, tabs);
      if (line.pos.empty()) return;
      ++tally.tokens;
      if (!InTable(sets, line.pos)) ++tally.notInTable[std::string(line.pos)];
    };
    splitter.Feed(text, count);
    splitter.Finish(count);
    return tally;
  };
  TransferOptions lines;
  lines.sentencePerLine = true;
  test::TempFolder folder;
  for (const TransferOptions& options : {TransferOptions{}, lines}) {
    TaggedListConverter converter(sets, options);
    for (const std::string* text : {&small, &large, &small}) {
      const TagTally want = expected(*text);
      ASSERT_EQ(want.notInTable.size(), 1502u);  // PROAV, VERYLONGTAG and F0 to F1499
      test::WriteBytes(folder / "in.txt", *text);
      converter.Convert(folder / "in.txt", folder / "out.txt");
      EXPECT_EQ(converter.LastTags(), want) << text->size() << " bytes, file";
      converter.ConvertStream([&](const auto& sink) { sink(*text); }, [](std::string_view) {}, {});
      EXPECT_EQ(converter.LastTags(), want) << text->size() << " bytes, stream";
    }
  }
  // A tag longer than a block, or than the table, is named by its start, in a file and
  // in a stream.
  const std::string longList = "t\t" + std::string(2'500'000, 'T') + "\tl\r\nDie\tART\tdie\n";
  test::WriteBytes(folder / "in.txt", longList);
  const TransferOptions options;  // kept by reference
  TaggedListConverter converter(sets, options);
  const TagTally named{2, {{std::string(32, 'T') + "...", 1}}};
  converter.Convert(folder / "in.txt", folder / "out.txt");
  EXPECT_EQ(converter.LastTags(), named);
  converter.ConvertStream([&](const auto& sink) { sink(longList); }, [](std::string_view) {}, {});
  EXPECT_EQ(converter.LastTags(), named);
  // In a UTF-8 list, by whole characters: the "\xC3\x84" that the 32nd byte would split
  // is left out of the name.
  std::string umlauts = "A";
  for (int i = 0; i < 1000; ++i) umlauts += "\xC3\x84";
  std::string start = "A";
  for (int i = 0; i < 15; ++i) start += "\xC3\x84";
  converter.ConvertStream([&](const auto& sink) { sink("t\t" + umlauts + "\tl\nDie\tART\tdie\n"); },
                          [](std::string_view) {}, {TextEncoding::Utf8, {TextEncoding::Utf8, false}});
  EXPECT_EQ(converter.LastTags(), (TagTally{2, {{start + "...", 1}}}));
}

// A check that throws once a list is read leaves its text as it was, on every path, and
// the converter goes on with the next list. ANSI tags reach the check in UTF-8.
TEST(StreamTransfer, TagCheckThatThrowsWritesNothing) {
  TagTransferTable table;
  const TargetSets sets = BuildTargetSets(table.Rows());
  TransferOptions lines;
  lines.sentencePerLine = true;
  std::string large;
  while (large.size() < 3'000'000) large += "The\tDT\tthe\ncat\tNN\tcat\nsleeps\tVBZ\tsleep\n";
  test::TempFolder folder;
  for (const TransferOptions& options : {TransferOptions{}, lines}) {
    for (const std::string& list : {std::string("The\tDT\tthe\ncat\tNN\tcat\nsleeps\tVBZ\tsleep\n"), large,
                                    std::string("\xEF\xBB\xBFThe\tDT\tthe\n")}) {
      TaggedListConverter converter(sets, options);
      converter.SetTagCheck(RefuseTagsNotTheTables, TextEncoding::Ansi);
      test::WriteBytes(folder / "in.txt", list);
      test::WriteBytes(folder / "out.txt", "earlier");
      EXPECT_THROW(converter.Convert(folder / "in.txt", folder / "out.txt"), TagsNotTheTablesError) << list.size();
      EXPECT_EQ(test::ReadBytes(folder / "out.txt"), "earlier") << list.size();
      test::WriteBytes(folder / "in.txt", "Die\tART\tdie\n\xE4\tX\xC4\tx\n");
      converter.Convert(folder / "in.txt", folder / "out.txt");
      EXPECT_EQ(converter.LastTags(), (TagTally{2, {{"X\xC3\x84", 1}}}));
    }
  }
}

// A tag is named on one line wherever it is shown (the command line, the window's end box,
// a failed file's reason): a tag that holds a control character cannot clear a terminal
// or break the box's lines.
TEST(StreamTransfer, TagsAreNamedOnOneLine) {
  const TagTally tally{3, {{"X\x1B[2J", 2}, {"Y\r", 1}}};
  EXPECT_EQ(TagsWithCounts(tally), "X\\x1B[2J 2, Y\\r 1");
  try {
    RefuseTagsNotTheTables(tally);
    ADD_FAILURE() << "a list of tags not the table's passed";
  } catch (const TagsNotTheTablesError& error) {
    EXPECT_NE(std::string(error.what()).find("its tags are not the table's: X\\x1B[2J, Y\\r;"), std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace lexmora
