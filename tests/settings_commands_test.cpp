/*
 * Drives the settings and profile commands against real files in a temporary folder, while a
 * scripted host stands in for the user. A test queues box answers and dialog files, calls a
 * command with a plain control struct, then compares the control, the recorded messages and the
 * files left on disk. The queues are used up in call order, so they have to match the sequence of
 * commands exactly. Settings go to a fixed settings.dat in the folder, whereas a profile goes
 * wherever the dialog's answer points.
 */
#include <gtest/gtest.h>

#include <deque>

#include "platform/error.h"
#include "platform/process.h"
#include "profiles/settings_commands.h"
#include "profiles/tag_transfer_table.h"
#include "recorded_boxes.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

// Answers boxes and dialogs from scripts and records what was shown.
class ScriptedSettingsHost : public test::RecordedBoxes<SettingsHost> {
 public:
  // Holds an entry for each dialog a test expects: nullopt is a cancelled dialog, an empty string
  // a confirmed one without a name.
  std::deque<std::optional<std::string>> dialogFiles;  // for every dialog, in order
  std::vector<FileDialog> dialogs;
  bool controlsPage = false;

  std::optional<std::string> ChooseFileToSave(const FileDialog& d) override { return Dialog(d); }
  std::optional<std::string> ChooseFileToOpen(const FileDialog& d) override { return Dialog(d); }
  void ShowControlsPage() override { controlsPage = true; }

 private:
  // Open and save dialogs share the one queue. front() on an empty deque is undefined, so a test
  // has to queue a file for each dialog before calling the command.
  std::optional<std::string> Dialog(const FileDialog& d) {
    dialogs.push_back(d);
    const auto file = dialogFiles.front();
    dialogFiles.pop_front();
    return file;
  }
};

class SettingsCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "TT" / "bin");
    // An empty file is enough: the accepted case below passes with it, so the path is judged
    // without running the program.
    test::WriteBytes(Tagger(), "");
  }
  fs::path Tagger() const { return folder_ / "TT" / "bin" / TaggerExecutableName(); }
  // Writes settings.dat directly, without the save command and its boxes, so that a test can also
  // store a path that will be rejected.
  void SaveSettingsWith(const std::string& path) {
    EditControl edit;
    edit.text = path;
    SaveComponentToFile(edit, folder_ / "settings.dat");
  }

  test::TempFolder folder_;
  ScriptedSettingsHost host_;
};

TEST_F(SettingsCommandsTest, StartupCheckOfTheSavedPath) {
  const std::string good = Utf8Path(Tagger());
  // Swaps the first letter of the executable's name for a capital T. The file is really created,
  // so that where file names are case-sensitive the path is rejected for its spelling and not
  // because nothing is there.
  const fs::path wrongCasePath = folder_ / "TT" / "bin" / ("T" + std::string(TaggerExecutableName() + 1));
  test::WriteBytes(wrongCasePath, "");
  const std::string wrongCase = Utf8Path(wrongCasePath);
  const std::string rejected =
      "information: Attention! Did not find TreeTagger-Exefile in the path given with the saved "
      "settings. Please choose the correct TreeTagger-File first!";
  struct Case {
    const char* what;
    std::optional<std::string> saved;  // nothing: no settings.dat
    BoxAnswer answer;
    // The edit starts as "before", so "before" here means the command left it alone and "" means
    // it cleared a rejected path.
    std::string text;
    std::vector<std::string> shown;
    bool controlsPage;
  };
  const Case cases[] = {
      {"accepted", good, BoxAnswer::kOk, good, {}, false},
      {"no file", std::nullopt, BoxAnswer::kOk, "before",
       {"information: Please choose TreeTagger-File at Controls-Panel first bevor choosing source- "
        "and target folder!"},
       true},
      {"no file, box closed", std::nullopt, BoxAnswer::kClosed, "before", {}, false},
      {"wrong case", wrongCase, BoxAnswer::kOk, "", {rejected}, true},
      {"gone", good + "-old/" + TaggerExecutableName(), BoxAnswer::kOk, "", {rejected}, true},
  };
  for (const Case& c : cases) {
    // Clears what the previous case saved, otherwise the two cases without a file would find one.
    // Removing a file that is not there is no error.
    fs::remove(folder_ / "settings.dat");
    if (c.saved) SaveSettingsWith(*c.saved);
    ScriptedSettingsHost host;
    host.answers = {c.answer};
    EditControl edit;
    edit.text = "before";
    LoadStartupSettings(edit, folder_.Path(), host);
    EXPECT_EQ(edit.text, c.text) << c.what;
    // The closed box is judged by the unchanged text and by the controls page staying hidden; its
    // message list is not compared.
    if (c.answer == BoxAnswer::kOk) {
      EXPECT_EQ(host.shown, c.shown) << c.what;
    }
    EXPECT_EQ(host.controlsPage, c.controlsPage) << c.what;
  }
  // "Load settings from file" then puts the rejected path back without a word.
  EditControl edit;
  // Reads the settings.dat left by the last case of the loop, so "gone" has to stay last in the
  // table.
  LoadSettingsFromFile(edit, folder_.Path(), host_);
  EXPECT_EQ(edit.text, good + "-old/" + TaggerExecutableName());
  EXPECT_TRUE(host_.shown.empty());
}

TEST_F(SettingsCommandsTest, SavingSettings) {
  EditControl edit;
  // The edit is still empty here, so the command must only show a message and write no file.
  SaveActualSettings(edit, folder_.Path(), host_);
  EXPECT_FALSE(fs::exists(folder_ / "settings.dat"));
  edit.text = Utf8Path(Tagger());
  SaveActualSettings(edit, folder_.Path(), host_);
  EXPECT_EQ(host_.shown, (std::vector<std::string>{
                             "plain: No settings to save.",
                             "plain: Settings had been saved and will be load automatically after restart."}));
  fs::remove(folder_ / "settings.dat");
  LoadSettingsFromFile(edit, folder_.Path(), host_);
  EXPECT_EQ(host_.shown.back(), "error: Settingfile doesn`t exist yet.");
}

TEST_F(SettingsCommandsTest, ProfileCommands) {
  ListViewControl list;
  list.rows = TagTransferTable().Rows();
  // Makes the rows differ from the table's own, so the comparison after loading can succeed only
  // with rows that came from the file.
  list.rows[0].target = "POS";
  const std::string file = Utf8Path(folder_ / "p.dat");

  host_.dialogFiles = {std::nullopt, "", file};
  SaveProfile(list, host_);  // cancelled
  SaveProfile(list, host_);  // empty name
  SaveProfile(list, host_);
  EXPECT_EQ(host_.dialogs[0].title, "Save profile");
  EXPECT_EQ(host_.dialogs[0].fileName, "profile");
  EXPECT_EQ(host_.dialogs[0].filter, "Profile|*.dat");
  EXPECT_EQ(host_.dialogs[0].defaultExtension, ".dat");
  // The empty braces are the end iterator. A third entry would mean that the cancelled save or the
  // one with an empty name had written something.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), {}), 2);  // TT and p.dat

  ListViewControl other;
  host_.shown.clear();
  // Four answers but only three files, because No ends the command before its dialog. A closed box
  // does not: that second call goes on to take the nullopt.
  host_.answers = {BoxAnswer::kNo, BoxAnswer::kClosed, BoxAnswer::kYes, BoxAnswer::kYes};
  host_.dialogFiles = {std::nullopt, Utf8Path(folder_ / "none.dat"), file};
  EXPECT_FALSE(LoadProfile(other, host_));  // answered No: no dialog
  EXPECT_FALSE(LoadProfile(other, host_));  // dialog cancelled
  EXPECT_FALSE(LoadProfile(other, host_));  // missing file
  EXPECT_TRUE(other.rows.empty());
  EXPECT_TRUE(LoadProfile(other, host_));
  EXPECT_EQ(other.rows, list.rows);
  // The questions of the first three calls are entries 0 to 2, so the missing file's error is
  // entry 3.
  EXPECT_EQ(host_.shown[3], "error: File doesn`t exist. Cant load profile.");
  EXPECT_EQ(host_.dialogs.back().title, "Open Profile");

  // settings.dat chosen as a profile
  SaveSettingsWith("/x");
  host_.dialogFiles = {Utf8Path(folder_ / "settings.dat")};
  try {
    LoadProfile(other, host_);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Datei " + Utf8Path(folder_ / "settings.dat") +
                                         " kann nicht geladen werden. Komponente mit der Bezeichnung Edit1 existiert bereits");
  }
  // The failed load must leave the rows of the earlier successful one untouched.
  EXPECT_EQ(other.rows, list.rows);
}

}  // namespace
}  // namespace lexmora
