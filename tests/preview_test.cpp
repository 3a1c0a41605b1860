#include <gtest/gtest.h>

#include "platform/error.h"
#include "profiles/tag_transfer_table.h"
#include "tagging/preview.h"
#include "recorded_boxes.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::ReadBytes;
using test::WriteBytes;

class RecordingPreviewHost : public test::RecordedBoxes<PreviewHost> {
 public:
  void SetPreviewCaption(const std::string& caption) override { shown.push_back("caption: " + caption); }
  void ShowOld(const std::string& text) override { oldText = text; }
  void ShowNew(const std::string& text) override { newText = text; }
  std::string oldText, newText;
};

class PreviewTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "source");
    fs::create_directories(folder_ / "program");
    fs::create_directories(folder_ / "TT" / "bin");
    WriteBytes(folder_ / "TT" / "bin" / "tree-tagger", "");
    WriteBytes(folder_ / "template.cfg", "cat %1 > %2\n");  // the "list" is the sample itself
    inputs_.sourceFolder = Utf8Path(folder_ / "source");
    inputs_.files = {"a.txt"};
    inputs_.targetFolder = inputs_.sourceFolder;
    inputs_.taggerPath = Utf8Path(folder_ / "TT" / "bin" / "tree-tagger");
    inputs_.templatePath = folder_ / "template.cfg";
    inputs_.rows = TagTransferTable().Rows();
  }
  void Run() { RunPreview(inputs_, folder_ / "program", host_); }
  std::string PreviewInput() { return ReadBytes(folder_ / "program" / "preview.dat"); }

  test::TempFolder folder_;
  CorpusRunInputs inputs_;
  RecordingPreviewHost host_;
};

TEST_F(PreviewTest, SampleIsTheFirstElevenLinesEachAfterABlank) {
  struct Case {
    const char* what;
    std::string text;
    std::string sample;
  };
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"three lines", "a\nb\nc\n", " a b c"},
      {"twelve lines", twelve, " 1 2 3 4 5 6 7 8 9 10 11"},
      {"empty line", "a\n\nb", " a  b"},
      {"quotes", "\"Ja\", sagt's.", " \"Ja\", sagt's."},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    WriteBytes(folder_ / "source" / "a.txt", c.text);
    Run();
    EXPECT_EQ(host_.oldText, c.sample) << c.what;
    EXPECT_EQ(PreviewInput(), c.sample.empty() ? "" : c.sample + "\r\n") << c.what;
    EXPECT_EQ(host_.newText, c.sample.empty() ? "" : c.sample + "\r\n") << c.what;  // tagging only
    EXPECT_EQ(host_.shown, (Lines{"caption: Please wait..", "caption: Preview"})) << c.what;
    host_.shown.clear();
  }
  EXPECT_FALSE(fs::exists(folder_ / "TT" / "bin" / "Pellwick.bat"));
}

// The tagger reads its own encoding (here ANSI: its folder has no UTF-8 parameter file),
// whatever the text's; the old pane shows the text's characters.
TEST_F(PreviewTest, PreviewInputIsInTheTaggersEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e\n"},
      {"UTF-8 without mark", "Gr\xC3\xBC\xC3\x9F" "e\n"},
      {"ANSI", "Gr\xFC\xDF" "e\r\n"},
      {"UTF-16", std::string("\xFF\xFEG\0r\0\xFC\0\xDF\0e\0\n\0", 14)},
      {"UTF-16 LE without mark", std::string("G\0r\0\xFC\0\xDF\0e\0\n\0", 12)},
      {"UTF-16 BE without mark", std::string("\0G\0r\0\xFC\0\xDF\0e\0\n", 12)},
      {"UTF-32 LE", std::string("\xFF\xFE\0\0G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0\n\0\0\0", 28)},
      {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0G\0\0\0r\0\0\0\xFC\0\0\0\xDF\0\0\0e\0\0\0\n", 28)},
  };
  for (const Case& c : cases) {
    WriteBytes(folder_ / "source" / "a.txt", c.bytes);
    Run();
    EXPECT_EQ(PreviewInput(), " Gr\xFC\xDF" "e\r\n") << c.what;
    EXPECT_EQ(host_.oldText, " Gr\xC3\xBC\xC3\x9F" "e") << c.what;
  }
}

TEST_F(PreviewTest, ModesFillTheNewPane) {
  WriteBytes(folder_ / "source" / "a.txt", "Die Katzen schliefen.\n");
  inputs_.taggerPath = LEXMORA_DEMO_TAGGER;
  inputs_.templatePath = LEXMORA_TEMPLATE;
  Run();
  EXPECT_EQ(host_.newText, "Die\tART\tdie\r\nKatzen\tNN\tKatze\r\nschliefen\tVVFIN\tschlafen\r\n.\t$.\t.\r\n");
  inputs_.mode = RunMode::kRecombining;
  Run();
  EXPECT_EQ(host_.newText, " die Katze schlafen .");
}

TEST_F(PreviewTest, FailedChecksAndSilentTaggers) {
  WriteBytes(folder_ / "source" / "a.txt", "a\n");
  struct Case {
    const char* what;
    std::function<void(CorpusRunInputs&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"no files", [](CorpusRunInputs& in) { in.files.clear(); }, "error: No files in source directory!"},
      {"no tagger", [](CorpusRunInputs& in) { in.taggerPath = "/nowhere/tree-tagger"; },
       "error: TreeTagger path not found!"},
      {"no target", [](CorpusRunInputs& in) { in.targetFolder = "[...]"; },
       "error: Check target directory! Doesnt exist!"},
  };
  for (const Case& c : cases) {
    CorpusRunInputs inputs = inputs_;
    c.change(inputs);
    host_.shown.clear();
    RunPreview(inputs, folder_ / "program", host_);
    EXPECT_EQ(host_.shown, (Lines{"caption: Please wait..", c.message, "caption: Preview"})) << c.what;
    EXPECT_FALSE(fs::exists(folder_ / "program" / "preview.dat")) << c.what;
  }
  // A tagger that fails: its words in place of an empty pane.
  struct Failing {
    const char* what;
    const char* batchTemplate;
    std::string message;
  };
  const Failing failing[] = {
      {"silent", "set text=%1\nset list=%2\nrem writes nothing\n",
       "the tagger wrote an empty tagged list for a text that holds words"},
      {"speaking", "set text=%1\nset list=%2\necho kein Lexikon >&2; exit 2\n", "the tagger ended with exit code 2:\r\nkein Lexikon"},
  };
  inputs_.mode = RunMode::kRecombining;
  for (const Failing& c : failing) {
    WriteBytes(folder_ / "template.cfg", c.batchTemplate);
    Run();
    EXPECT_EQ(host_.oldText, " a") << c.what;
    EXPECT_EQ(host_.newText, c.message) << c.what;
    EXPECT_EQ(host_.shown.back(), "caption: Preview") << c.what;
  }

  // An installation without a file the template names: told, and the tagger not run.
  WriteBytes(folder_ / "template.cfg", "perl \"%TAGDIR%/cmd/tokenize.pl\" %1 > %2\n");
  fs::remove(folder_ / "program" / "preview.dat");
  Run();
  EXPECT_TRUE(host_.newText.starts_with("The tagger installation is not whole: ")) << host_.newText;
  EXPECT_NE(host_.newText.find("tokenize.pl is missing"), std::string::npos) << host_.newText;
  EXPECT_FALSE(fs::exists(folder_ / "program" / "preview.dat"));

  fs::remove(folder_ / "template.cfg");
  EXPECT_THROW(Run(), Error);
  EXPECT_EQ(host_.shown.back(), "caption: Preview");
}

}  // namespace
}  // namespace lexmora
