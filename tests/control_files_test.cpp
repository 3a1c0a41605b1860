/*
 * Checks how the two form controls, an edit field with the tagger's path and a list view with the
 * tag table, are turned into component resource bytes and back, and what users read when that
 * fails. Expected files are built byte by byte, so a change of the written format shows up even
 * where saving and loading still agree with each other. Damaged input is made by editing the bytes
 * of a good file, then applied to a control whose rows must stay as they were. The file tests put
 * the same bytes on disk and expect messages that name the file. Two last tests cover the warning
 * about unknown targets and the full stop added to messages.
 */
#include <gtest/gtest.h>

#include "platform/error.h"
#include "profiles/component_stream.h"
#include "profiles/control_files.h"
#include "profiles/tag_transfer_table.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

using Value = PropertyValue;

// Gives the four bytes of a 32-bit number, lowest first, whatever the byte order of the machine:
// 2762 is 0x0ACA and becomes CA 0A 00 00.
std::string U32(std::uint32_t v) {
  std::string b;
  for (int s = 0; s < 32; s += 8) b += static_cast<char>((v >> s) & 0xFF);
  return b;
}

ListViewControl BuiltInList() {
  ListViewControl list;
  list.rows = TagTransferTable().Rows();
  return list;
}

// Returns the text of the Error that the action throws. Another type of exception is not caught
// here and fails the test. The words for "no error" match no expected message, so an action that
// wrongly succeeds fails its comparison too.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(SettingsFile, BytesOfAnAsciiPath) {
  EditControl edit;
  edit.text = "C:\\TreeTagger\\bin\\tree-tagger.exe";  // 33 characters
  // The literals are split after an escape where the next letter is a hex digit, since "\x00E"
  // would be read as one escape. Pieces that hold zero bytes are given their length, or they would
  // end at the first zero. The header takes 11 bytes and the length field 4, so the field says 135
  // - 15 = 120. Width shows a two-byte number, low byte first: 0x39 0x01 is 0x0139, or 313. The
  // path's length byte 0x21 is 33.
  const std::string expected =
      std::string("\xFF\x0A\x00" "EDIT1\x00\x30\x10", 11) + U32(120) + "TPF0" "\x05TEdit" "\x05" "Edit1" +
      "\x04Left\x02\x10" "\x03Top\x02\x30" "\x05Width\x03\x39\x01" "\x06Height\x02\x19" +
      "\x08" "AutoSize\x08" "\x08ReadOnly\x09" + std::string("\x08TabOrder\x02\x00", 11) +
      "\x04Text\x06\x21" + edit.text + std::string("\0\0", 2);
  EXPECT_EQ(SettingsBytes(edit), expected);
  EXPECT_EQ(expected.size(), 135u);
}

TEST(SettingsFile, TextTypeFollowsTheText) {
  struct Case {
    std::string path;
    // The length after the type byte counts different units: 9 bytes of UTF-8 for the 8 characters
    // of "/opt/Tür", but 3 UTF-16 units, held in 6 bytes, for "/日本".
    std::string valueBytes;  // type byte and payload of "Text"
  };
  // 1 + 299 = 300 characters, more than the 255 that a one-byte length can tell, so this ASCII
  // path needs the type with a four-byte length.
  const std::string longPath = "/" + std::string(299, 'a');
  const Case cases[] = {
      {"/opt/Tür", "\x14" + U32(9) + "/opt/Tür"},
      {"/日本", "\x12" + U32(3) + std::string("/\0\xE5\x65\x2C\x67", 6)},
      {longPath, "\x0C" + U32(300) + longPath},
  };
  for (const Case& c : cases) {
    EditControl edit;
    edit.text = c.path;
    const std::string bytes = SettingsBytes(edit);
    // "Text" is the last property written and two zero bytes follow it, hence the 2. For
    // "/opt/Tür" the value takes 1 + 4 + 9 = 14 bytes and starts 16 before the end. A property
    // written after "Text" would break this reckoning.
    EXPECT_EQ(bytes.substr(bytes.size() - 2 - c.valueBytes.size(), c.valueBytes.size()), c.valueBytes);
    EditControl loaded;
    ApplySettingsBytes(bytes, loaded);
    EXPECT_EQ(loaded.text, c.path);
  }
}

TEST(ProfileFile, BuiltInTableHasTheWorkedSizes) {
  // The payload opens with a version byte and two 32-bit numbers, the second being the row count,
  // so the first row starts at byte 1 + 4 + 4 = 9. Its part compared below is six 32-bit fields
  // (24 bytes), then each text as a count byte and UTF-16 units: 1 + 2 * 2 = 5 for "$(" and 1 + 5
  // * 2 = 11 for "lemma", then four zero bytes.
  const std::string payload = EncodeItemData(TagTransferTable().Rows());
  EXPECT_EQ(payload.size(), 2717u);
  EXPECT_EQ(payload.substr(0, 9), "\x05" + U32(2762) + U32(54));
  const std::string bytes = ProfileBytes(BuiltInList());
  // The header is 15 bytes here, as LISTVIEW1 is four letters longer than EDIT1. With the length
  // field that makes 19, and 3021 - 19 = 3002 is the length the file must state.
  EXPECT_EQ(bytes.size(), 3021u);
  EXPECT_EQ(bytes.substr(0, 19), std::string("\xFF\x0A\x00LISTVIEW1\x00\x30\x10", 15) + U32(3002));
  // The first row: image 0, state 1, overlay -1, one sub-item, group -1, data 0, "$(", "lemma".
  EXPECT_EQ(payload.substr(9, 24 + 5 + 11 + 4),
            U32(0) + U32(1) + U32(0xFFFFFFFF) + U32(1) + U32(0xFFFFFFFF) + U32(0) +
                std::string("\x02$\0(\0", 5) + std::string("\x05l\0e\0m\0m\0a\0", 11) + U32(0));
}

TEST(ProfileFile, RoundTripKeepsRowsMarksAndEnabledState) {
  ListViewControl saved = BuiltInList();
  saved.rows[3].checked = false;
  saved.rows[4].target = "token_POS";
  saved.enabled = false;
  saved.firstColumnWidth = 140;
  ListViewControl loaded;
  ApplyProfileBytes(ProfileBytes(saved), loaded);
  EXPECT_EQ(loaded.rows, saved.rows);
  EXPECT_FALSE(loaded.enabled);
  EXPECT_EQ(loaded.firstColumnWidth, 140);
  // The name's length, the name, then 0x08, the type byte that stands for false and has no
  // payload.
  EXPECT_NE(ProfileBytes(saved).find("\x07" "Enabled\x08"), std::string::npos);

  ListViewControl empty;  // no rows: no item data, so loading keeps the rows shown
  const std::string noRows = ProfileBytes(empty);
  EXPECT_EQ(noRows.find("Items.ItemData"), std::string::npos);
  ApplyProfileBytes(noRows, loaded);
  EXPECT_EQ(loaded.rows, saved.rows);
}

// Each damaged file gives its message and leaves the control exactly as it was.
TEST(ProfileFile, DamagedFilesGiveTheirMessageAndChangeNothing) {
  const std::string good = ProfileBytes(BuiltInList());
  // Wraps the given properties in an otherwise well-formed resource, so that a case fails for its
  // property or its name and not for the framing around it.
  auto withProperties = [](PropertyList properties, std::string name = "ListView1") {
    return WriteComponentResource({"TListView", std::move(name), std::move(properties)});
  };
  auto withPayload = [&](std::string payload) {
    return withProperties({{"Items.ItemData", Value::Binary(std::move(payload))}});
  };
  Value deep = Value::Collection({});
  // Each pass puts the collection so far inside a new one, 20 levels deep. The reader has to
  // refuse such nesting with a message instead of following it however deep it goes.
  for (int i = 0; i < 20; ++i) deep = Value::Collection({{{"Columns", deep}}});
  std::string badType = good;
  // The type byte follows the 8 letters of the name, so it lies 8 bytes after the position found.
  badType[good.find("FullDrag") + 8] = '\x33';
  const std::string rows = EncodeItemData({{"NN", "lemma", true}});
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // The offsets follow the layout of the good file: 19 bytes of header and length, 4 of signature,
  // then class name and component name with a length byte each, 10 + 10. The huge string is
  // therefore put where the first property starts, at byte 43, and claims far more bytes than
  // follow. The last byte of a good file ends the list of child components, so a 5 in its place
  // announces a child. The last case has valid rows before the bad property: they must not reach
  // the control either.
  const Case cases[] = {
      {"empty", "", "Ungültiges Stream-Format"},
      {"32-bit resource file", std::string(32, '\0') + good, "Ungültiges Stream-Format"},
      {"signature", std::string(good).replace(19, 4, "TPF1"), "Ungültiges Stream-Format"},
      {"truncated", good.substr(0, good.size() - 1), "Stream-Lesefehler"},
      {"child component", good.substr(0, good.size() - 1) + "\x05", "Ungültiges Stream-Format"},
      {"unknown property", withProperties({{"Color", Value::Integer(1)}}), "Eigenschaft Color existiert nicht"},
      {"wrong value type", withProperties({{"GridLines", Value::Integer(1)}}), "Ungültiger Eigenschaftswert"},
      {"unknown type byte", badType, "Ungültiger Eigenschaftswert"},
      {"unknown enumeration", withProperties({{"ViewStyle", Value::Ident("vsTiles")}}),
       "Ungültiger Eigenschaftswert"},
      {"settings file", SettingsBytes(EditControl{}), "Komponente mit der Bezeichnung Edit1 existiert bereits"},
      {"other name, other case", withProperties({}, "button6"),
       "Komponente mit der Bezeichnung button6 existiert bereits"},
      {"item list version 3", withPayload("\x03" + rows.substr(1)), "Ungültiger Eigenschaftswert"},
      {"negative row count", withPayload("\x05" + U32(0) + U32(0xFFFFFFFF)), "Ungültiger Eigenschaftswert"},
      {"absurd row count", withPayload("\x05" + U32(0) + U32(0x7FFFFFFF) + rows.substr(9)),
       "Ungültiger Eigenschaftswert"},
      {"rows cut short", withPayload(rows.substr(0, rows.size() - 3)), "Stream-Lesefehler"},
      {"endless nesting", withProperties({{"Columns", deep}}), "Ungültiger Eigenschaftswert"},
      {"huge long string", good.substr(0, 19 + 4 + 10 + 10) + "\x04Left\x0C" + U32(0x7FFFFFF0),
       "Stream-Lesefehler"},
      {"good rows, then a bad property",
       withProperties({{"Items.ItemData", Value::Binary(rows)}, {"Bogus", Value::Boolean(true)}}),
       "Eigenschaft Bogus existiert nicht"},
  };
  for (const Case& c : cases) {
    ListViewControl list = BuiltInList();
    // One row differs from the built-in table, so a failed load that put the built-in rows back
    // would be noticed as well.
    list.rows[0].checked = false;
    const ListViewControl before = list;
    EXPECT_EQ(MessageOf([&] { ApplyProfileBytes(c.bytes, list); }), c.message) << c.what;
    EXPECT_EQ(list.rows, before.rows) << c.what;
    EXPECT_EQ(list.name, before.name) << c.what;
  }
}

TEST(ProfileFile, EveryTruncationGivesAMessageNeverACrash) {
  const std::string good = ProfileBytes(BuiltInList());
  // Stops one byte short of the whole file, which would load and give "(no error)". Length 0 is
  // the empty file.
  for (std::size_t length = 0; length < good.size(); ++length) {
    ListViewControl list;
    const std::string message = MessageOf([&] { ApplyProfileBytes(good.substr(0, length), list); });
    EXPECT_TRUE(message == "Stream-Lesefehler" || message == "Ungültiges Stream-Format" ||
                message == "Ungültiger Eigenschaftswert")
        << length << ": " << message;
  }
}

TEST(ControlFiles, SaveLeavesOneWholeFileAndNamesTheFileOnErrors) {
  test::TempFolder folder;
  EditControl edit;
  edit.text = "/opt/tt/bin/tree-tagger";
  SaveComponentToFile(edit, folder / "settings.dat");
  edit.text = "/opt/other/bin/tree-tagger";
  SaveComponentToFile(edit, folder / "settings.dat");
  EditControl loaded;
  LoadComponentFromFile(loaded, folder / "settings.dat");
  EXPECT_EQ(loaded.text, edit.text);
  // One entry after two saves: the second replaced the first, and no temporary file is left beside
  // it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

  // The folder "missing" is never made, so the file cannot be created. Only the start of the
  // message is compared, as the reason after it comes from the system.
  const std::filesystem::path nowhere = folder / "missing" / "p.dat";
  EXPECT_TRUE(MessageOf([&] { SaveComponentToFile(BuiltInList(), nowhere); })
                  .starts_with("Datei \"" + Utf8Path(nowhere) + "\" kann nicht erstellt werden. "));
  EXPECT_TRUE(MessageOf([&] { LoadComponentFromFile(loaded, folder / "none.dat"); })
                  .starts_with("Datei " + Utf8Path(folder / "none.dat") + " kann nicht geöffnet werden. "));
}

// A loaded file's message names the file; a file larger than any real one is refused
// with its size, from one byte past the limit on, whatever it holds.
TEST(ControlFiles, LoadNamesTheFileInEveryMessage) {
  test::TempFolder folder;
  const std::string good = ProfileBytes(BuiltInList());
  EditControl edit;
  edit.text = "/opt/tt/bin/tree-tagger";
  struct Case {
    const char* what;
    std::string bytes;
    std::string reason;  // after "Datei FILE kann nicht geladen werden. "
  };
  const std::string tooLarge = "Sie ist größer als 1 MB, also weder Einstellungen noch ein Profil";
  // The two files of zeros pin the limit from both sides: at exactly kMaxControlFileSize the
  // content is still looked at and found to be no resource, while one byte more is refused for its
  // size alone.
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 1), "Stream-Lesefehler"},
      {"settings file", SettingsBytes(edit), "Komponente mit der Bezeichnung Edit1 existiert bereits"},
      {"at the limit", std::string(kMaxControlFileSize, '\0'), "Ungültiges Stream-Format"},
      {"a byte past the limit", std::string(kMaxControlFileSize + 1, '\0'), tooLarge},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = folder / "p.dat";
    test::WriteBytes(file, c.bytes);
    ListViewControl list = BuiltInList();
    list.rows[0].checked = false;
    const ListViewControl before = list;
    EXPECT_EQ(MessageOf([&] { LoadComponentFromFile(list, file); }),
              "Datei " + Utf8Path(file) + " kann nicht geladen werden. " + c.reason)
        << c.what;
    EXPECT_TRUE(list.rows == before.rows) << c.what;
  }
  // The other direction: a profile loaded into the edit field is refused by the component name it
  // holds, ListView1.
  const std::filesystem::path settings = folder / "settings.dat";
  test::WriteBytes(settings, good);
  EXPECT_EQ(MessageOf([&] { LoadComponentFromFile(edit, settings); }),
            "Datei " + Utf8Path(settings) + " kann nicht geladen werden. Komponente mit der Bezeichnung "
            "ListView1 existiert bereits");
}

// Checked rows whose target is none of the five words lose their tokens: they are named.
TEST(ProfileFile, TargetsOutsideTheFiveWordsAreNamed) {
  const std::vector<TagRow> rows = {
      {"ADV", "tokn", true},     {"APPR", "lemmX", false},  // unchecked: left out anyway
      {"ART", "", true},                                     // empty: the table's own way to write nothing
      {"KON", "Lemma", true},    {"NN", "lemmX", true},     {"VVFIN", "lemma_POS", true},
      {"\xE4X", "t\xF6ken", true},  // ANSI bytes, named in UTF-8
  };
  // The order of the rows is kept. "Lemma" is reported because the words are compared with their
  // case, and "lemma_POS" is not, being one of the five.
  const std::vector<TagRow> expected = {
      {"ADV", "tokn", true}, {"KON", "Lemma", true}, {"NN", "lemmX", true}, {"\xE4X", "t\xF6ken", true}};
  EXPECT_EQ(RowsWithUnknownTargets(rows), expected);
  EXPECT_EQ(UnknownTargetsWarning(rows),
            "Tokens of ADV (target \"tokn\"), KON (target \"Lemma\"), NN (target \"lemmX\") and äX (target "
            "\"töken\") will be left out: their targets are none of token, lemma, POS, token_POS, lemma_POS.");
  // A single row changes the wording to "its target is"; several rows are joined with commas and a
  // last "and". With nothing to report the text is empty, as the built-in table shows below.
  EXPECT_EQ(UnknownTargetsWarning({{"NN", "lemmX", true}}),
            "Tokens of NN (target \"lemmX\") will be left out: its target is none of token, lemma, POS, "
            "token_POS, lemma_POS.");
  EXPECT_EQ(UnknownTargetsWarning(TagTransferTable().Rows()), "");
}

// A stop is added when the last byte is above '.', 0x2E: 'r' is, while '!' (0x21) and '-' (0x2D)
// lie below it and stay as they are. The "ä" case ends in the UTF-8 byte 0xA4, which must be
// compared as unsigned: as a signed char it is negative and would get no stop.
TEST(ErrorBox, FullStopAddedAfterCharactersAboveIt) {
  EXPECT_EQ(WithFullStop("Stream-Lesefehler"), "Stream-Lesefehler.");
  EXPECT_EQ(WithFullStop("Fertig!"), "Fertig!");
  EXPECT_EQ(WithFullStop("Schon."), "Schon.");
  EXPECT_EQ(WithFullStop("Größe ä"), "Größe ä.");
  EXPECT_EQ(WithFullStop("x-"), "x-");
}

}  // namespace
}  // namespace lexmora
