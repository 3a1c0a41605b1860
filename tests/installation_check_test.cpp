#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/error.h"
#include "platform/find_files.h"
#include "tagging/installation_check.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::WriteBytes;

class RecordingCheckHost : public InstallationCheckHost {
 public:
  Lines log;
  Lines searched;
  BoxAnswer answer = BoxAnswer::kYes;
  std::size_t cancelAfter = SIZE_MAX;  // folders searched before Cancel is pressed
  void ShowError(const std::string& m) override { log.push_back("error: " + m); }
  BoxAnswer ShowInformation(const std::string& m) override { return Box("information: " + m); }
  BoxAnswer AskQuestion(const std::string&) override {
    log.push_back("question");
    return answer;
  }
  BoxAnswer ShowPlain(const std::string& m) override { return Box("plain: " + m); }
  bool SearchingFolder(const std::string& folder) override {
    searched.push_back(folder);
    return searched.size() <= cancelAfter;
  }

 private:
  BoxAnswer Box(const std::string& line) {
    log.push_back(line);
    return BoxAnswer::kOk;
  }
};

const std::string kFound =
    "information: \"perl\" was found! Everything seamed to be installed. Everything alright!";
const std::string kNotFound = "error: \"perl\" not found! Please install Perl!";

class InstallationCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"TT/lib/german.par", "TT/cmd/tokenize.pl", "TT/lib/german-abbreviations"}) {
      Add(file);
    }
    AddProgram("TT/bin/tree-tagger");
    places_.executable = "perl";
  }
  void Add(const std::string& file) {
    fs::create_directories((folder_ / file).parent_path());
    WriteBytes(folder_ / file, "");
  }
  // A program: a file its user may execute.
  void AddProgram(const std::string& file) {
    Add(file);
    fs::permissions(folder_ / file, fs::perms::owner_exec, fs::perm_options::add);
  }
  std::string Path(const std::string& inside) const { return Utf8Path(folder_ / inside); }
  std::string Tagger() const { return Path("TT/bin/tree-tagger"); }
  Lines Check(const std::string& tagger, const char* batchTemplate = LEXMORA_TEMPLATE) {
    host_.log.clear();
    CheckInstallation(tagger, "German", batchTemplate, places_, host_);
    return host_.log;
  }

  test::TempFolder folder_;
  PerlPlaces places_;
  RecordingCheckHost host_;
};

TEST_F(InstallationCheckTest, EachMissingPieceInTurn) {
  places_.usual = {Path("nowhere/perl"), Path("usual/perl")};
  AddProgram("usual/perl");
  EXPECT_EQ(Check(Tagger()), Lines{"information: perl exists. It should work."});
  fs::remove(folder_ / "usual" / "perl");
  host_.answer = BoxAnswer::kNo;
  EXPECT_EQ(Check(Tagger()),
            (Lines{"question", "error: \"perl\" was not found! Maybe you have to install Perl!"}));
  fs::remove(folder_ / "TT" / "cmd" / "tokenize.pl");
  EXPECT_EQ(Check(Tagger()), Lines{"error: Tokenize.pl (Perl-Script to tokenize files) not found!"});
  host_.log.clear();
  CheckInstallation(Tagger(), "English", LEXMORA_TEMPLATE, places_, host_);  // no German batch, no files of it
  EXPECT_EQ(host_.log, (Lines{"question", "error: \"perl\" was not found! Maybe you have to install Perl!"}));
  EXPECT_EQ(Check(Tagger() + "-gone"), Lines{"error: TreeTagger path not found!"});
  EXPECT_EQ(Check(""), Lines{"error: TreeTagger path not found!"});
}

// The check follows the template: what each layout of an installation, with the
// template it is used with, makes the window say. The old layout with the default
// template says what it always said; anything else names every file the template
// names that is not there or no file, and a current UTF-8 release called through the
// old template gets the line its own template has.
TEST_F(InstallationCheckTest, LayoutsAgainstTheirTemplates) {
  AddProgram("usual/perl");
  places_.usual = {Path("usual/perl")};
  const std::string kOk = "information: perl exists. It should work.";
  const std::string tt = Path("TT");
  const std::string notWhole = "error: TreeTagger installation not complete! The batch template " +
                               std::string(LEXMORA_TEMPLATE) + " names these files:\n";
  const std::string utf8Advice =
      "This is a current UTF-8 release of the tagger (" + tt + "/cmd/utf8-tokenize.perl is there): choose its template, "
      "batchvorl_g_utf8.cfg, or make the template's line read:\n"
      "perl \"%TAGDIR%/cmd/utf8-tokenize.perl\" -a \"%TAGDIR%/lib/german-abbreviations\" %1 | "
      "\"%TAGDIR%/bin/tree-tagger\" \"%TAGDIR%/lib/german.par\" -token -lemma -sgml > %2";
  enum Change { kRemove, kFifo, kFolder, kAdd };
  struct Case {
    const char* what;
    std::vector<std::pair<Change, const char*>> changes;  // to the old layout, in TT
    const char* batchTemplate;
    std::string said;
  };
  const Case cases[] = {
      {"old ANSI release", {}, LEXMORA_TEMPLATE, kOk},
      {"current UTF-8 release", {{kRemove, "cmd/tokenize.pl"}, {kAdd, "cmd/utf8-tokenize.perl"}},
       LEXMORA_UTF8_TEMPLATE, kOk},
      {"current UTF-8 release with the old template",
       {{kRemove, "cmd/tokenize.pl"}, {kAdd, "cmd/utf8-tokenize.perl"}},
       LEXMORA_TEMPLATE,
       "error: Tokenize.pl (Perl-Script to tokenize files) not found!\n\n" + utf8Advice},
      {"old release with the UTF-8 template", {}, LEXMORA_UTF8_TEMPLATE,
       "error: TreeTagger installation not complete! The batch template " + std::string(LEXMORA_UTF8_TEMPLATE) +
           " names these files:\n" + tt + "/cmd/utf8-tokenize.perl is missing\n\nThis is an older release of the tagger (" +
           tt + "/cmd/tokenize.pl is there): choose its template, batchvorl_g.cfg (the default), or make the template's "
           "line read:\nperl \"%TAGDIR%/cmd/tokenize.pl\" -a \"%TAGDIR%/lib/german-abbreviations\" %1 | "
           "\"%TAGDIR%/bin/tree-tagger\" \"%TAGDIR%/lib/german.par\" -token -lemma -sgml -no-unknown > %2"},
      {"parameter file missing", {{kRemove, "lib/german.par"}}, LEXMORA_TEMPLATE,
       "error: german.par (Parameterfile) not found!"},
      {"parameter file a FIFO", {{kFifo, "lib/german.par"}}, LEXMORA_TEMPLATE,
       notWhole + tt + "/lib/german.par is a FIFO, not a regular file"},
      {"tokenizer a folder", {{kFolder, "cmd/tokenize.pl"}}, LEXMORA_TEMPLATE,
       notWhole + tt + "/cmd/tokenize.pl is a folder, not a regular file"},
      {"abbreviations missing", {{kRemove, "lib/german-abbreviations"}}, LEXMORA_TEMPLATE,
       notWhole + tt + "/lib/german-abbreviations is missing"},
      {"several missing",
       {{kRemove, "lib/german.par"}, {kRemove, "cmd/tokenize.pl"}, {kRemove, "lib/german-abbreviations"}},
       LEXMORA_TEMPLATE,
       notWhole + tt + "/cmd/tokenize.pl is missing\n" + tt + "/lib/german-abbreviations is missing\n" + tt +
           "/lib/german.par is missing"},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder_ / "TT");
    SetUp();
    for (const auto& [change, file] : c.changes) {
      const fs::path path = folder_ / "TT" / file;
      fs::remove(path);
      if (change == kFifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      }
      if (change == kFolder) fs::create_directory(path);
      if (change == kAdd) Add("TT/" + std::string(file));
    }
    EXPECT_EQ(Check(Tagger(), c.batchTemplate), Lines{c.said}) << c.what;
    // The run's first check names the same files, and refuses before it reads any.
    const std::string missing = MissingInstallationFile(Tagger(), c.batchTemplate);
    EXPECT_EQ(missing.empty(), c.said == kOk) << c.what << ": " << missing;
    if (c.said.find("UTF-8 release") != std::string::npos) {
      EXPECT_NE(missing.find(utf8Advice), std::string::npos) << c.what << ": " << missing;
    }
  }
}

// A template that cannot be read is the check's error, named, as it is the run's.
TEST_F(InstallationCheckTest, ATemplateThatCannotBeReadIsTheError) {
  const fs::path gone = folder_ / "gone.cfg";
  EXPECT_THROW(Check(Tagger(), gone.c_str()), Error);
  EXPECT_NE(MissingInstallationFile(Tagger(), gone).find(gone.string()), std::string::npos);
}

// The window's words name Perl as the system does: "perl.exe" on Windows, "perl" elsewhere.
TEST(CheckWords, NamePerlAsTheSystemDoes) {
  RecordingCheckHost host;
  for (const std::string perl : {"perl.exe", "perl"}) {
    CheckSubject subject;
    subject.perlName = perl;
    EXPECT_EQ(host.Words(CheckFinding::kPerlFound, subject), perl + " exists. It should work.");
    EXPECT_EQ(host.Words(CheckFinding::kPerlNotFound, subject), "\"" + perl + "\" not found! Please install Perl!");
  }
}

TEST(CheckRoot, CutBeforeTheLastFolderNamedBin) {
  struct Case {
    std::string taggerPath, root;
  };
  const Case cases[] = {
      {"/opt/TT/bin/tree-tagger", "/opt/TT"},
      {"/binaries/TT/bin/tree-tagger", "/binaries/TT"},
      {"/data/binaries/TreeTagger/bin/tree-tagger", "/data/binaries/TreeTagger"},
      {"/usr/bin/tools/TT/bin/tree-tagger", "/usr/bin/tools/TT"},
      {"/opt/TT/Bin/tree-tagger", ""},
      {"/opt/TT/binaries/tree-tagger", ""},
      {"/bin/tree-tagger", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckRoot(c.taggerPath), c.root) << c.taggerPath;
}

TEST_F(InstallationCheckTest, PerlWhereTheBatchFindsItAndAnInstallationUnderBinaries) {
  // The installation under a folder whose name begins with "bin", Perl only on the PATH.
  for (const char* file :
       {"binaries/TT/lib/german.par", "binaries/TT/cmd/tokenize.pl", "binaries/TT/lib/german-abbreviations"}) {
    Add(file);
  }
  AddProgram("binaries/TT/bin/tree-tagger");
  AddProgram("path/perl");
  const char* path = std::getenv("PATH");
  const std::string savedPath = path ? path : "";
  // Empty and relative entries are read from the batch's working folder, not ours: left out.
  setenv("PATH", ("/nowhere::.:bin:" + Path("path") + ":").c_str(), 1);
  places_.path = SystemPerlPlaces().path;
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(places_.path, (Lines{"/nowhere", Path("path")}));
  EXPECT_EQ(Check(Path("binaries/TT/bin/tree-tagger")), Lines{"information: perl exists. It should work."});
}

// Where the batch finds Perl, and where the check says it is: the PATH's folders first,
// then the usual places; only a file its user may execute counts, as for the batch's
// command interpreter.
TEST_F(InstallationCheckTest, PerlWhereTheBatchFindsIt) {
  AddProgram("p2/perl");
  AddProgram("u1/perl");
  Add("text/perl");  // named perl, but no program
  fs::create_directories(folder_ / "empty");
  struct Case {
    const char* what;
    Lines path, usual;
    std::string found;  // empty: nowhere
    bool onPath;
  };
  const Case cases[] = {
      {"on the PATH, after a folder without it", {"empty", "p2"}, {"u1/perl"}, "p2/perl", true},
      {"a text file on the PATH is passed over", {"text", "p2"}, {}, "p2/perl", true},
      {"at a usual place only", {"empty", "text"}, {"nowhere/perl", "text/perl", "u1/perl"}, "u1/perl", false},
      {"nowhere", {"text"}, {"text/perl", "nowhere/perl"}, "", false},
  };
  for (const Case& c : cases) {
    places_.path.clear();
    places_.usual.clear();
    for (const std::string& folder : c.path) places_.path.push_back(Path(folder));
    for (const std::string& file : c.usual) places_.usual.push_back(Path(file));
    const std::optional<BatchPerl> perl = FindBatchPerl(places_);
    EXPECT_EQ(perl ? perl->file : "", c.found.empty() ? "" : Path(c.found)) << c.what;
    EXPECT_EQ(perl && perl->onPath, c.onPath) << c.what;
    const bool inFront = !c.found.empty() && !c.onPath;
    EXPECT_EQ(PerlFolderForBatch(places_), inFront ? Utf8Path((folder_ / c.found).parent_path()) : "") << c.what;
    host_.answer = BoxAnswer::kNo;  // no drive search
    EXPECT_EQ(Check(Tagger()).front(), c.found.empty() ? "question" : "information: perl exists. It should work.")
        << c.what;
  }
}

TEST_F(InstallationCheckTest, DriveSearchStopsAtTheFirstDriveThatCounts) {
  for (const char* file : {"C/tools/perl", "D/PERL", "E/x/perl", "F/perl"}) AddProgram(file);
  Add("G/perl");  // a text file of that name
  struct Case {
    const char* what;
    Lines drives;
    std::string message;
    Lines searchedDrives;
  };
  const Case cases[] = {
      {"only on E", {"C0", "D", "E", "F"}, kFound, {"C0", "D", "E"}},
      {"on C and F", {"C", "F"}, kFound, {"C"}},
      {"upper case only does not count", {"D"}, kNotFound, {"D"}},
      {"a text file does not count", {"G", "F"}, kFound, {"G", "F"}},
      {"only a text file", {"G"}, kNotFound, {"G"}},
      {"no fixed drive", {}, kNotFound, {}},
  };
  fs::create_directories(folder_ / "C0");
  for (const Case& c : cases) {
    places_.drives.clear();
    for (const std::string& drive : c.drives) places_.drives.push_back(Path(drive));
    host_.searched.clear();
    EXPECT_EQ(Check(Tagger()), (Lines{"question", c.message})) << c.what;
    Lines searchedDrives;
    for (const std::string& drive : c.drives) {
      if (std::ranges::find(host_.searched, Path(drive) + "/") != host_.searched.end()) {
        searchedDrives.push_back(drive);
      }
    }
    EXPECT_EQ(searchedDrives, c.searchedDrives) << c.what;
  }
}

TEST_F(InstallationCheckTest, CancellingTheSearchSaysSo) {
  AddProgram("C/a/b/c/perl");
  places_.drives = {Path("C")};
  host_.cancelAfter = 2;
  EXPECT_EQ(Check(Tagger()), (Lines{"question", "error: The search for \"perl\" was cancelled."}));
  EXPECT_EQ(host_.searched.size(), 3u);
}

TEST(FindFiles, FilesBeforeSubFoldersDepthFirstWithoutFollowingLinks) {
  test::TempFolder folder;
  for (const char* file : {"b/x.txt", "b/c/y.TXT", "a.txt", ".hidden.txt", "z.dat", "d/w.txt"}) {
    fs::create_directories((folder / file).parent_path());
    WriteBytes(folder / file, "");
  }
  fs::create_directory_symlink(folder.Path(), folder / "b" / "loop");
  std::vector<std::string> found = {"old"};
  FindFiles(Utf8Path(folder.Path()), "*.txt", found, true, true);
  const std::string root = Utf8Path(folder.Path()) + "/";
  // Own files first (in listing order), then each sub-folder whole.
  std::vector<std::string> expected;
  std::ranges::sort(found.begin(), found.begin() + 2);
  EXPECT_EQ(Lines(found.begin(), found.begin() + 2), (Lines{root + ".hidden.txt", root + "a.txt"}));
  const auto at = [&](const std::string& path) { return std::ranges::find(found, path) - found.begin(); };
  EXPECT_EQ(found.size(), 5u);
  EXPECT_LT(at(root + "b/x.txt"), at(root + "b/c/y.TXT"));
  EXPECT_EQ(std::abs(at(root + "b/x.txt") - at(root + "b/c/y.TXT")), 1);

  FindFiles(Utf8Path(folder.Path()), "*.txt", found, false, false);
  EXPECT_EQ(found.size(), 7u);
  FindFiles("", "*.txt", found, true, true);
  EXPECT_TRUE(found.empty());
  FindFiles(Utf8Path(folder / "missing"), "*", found, true, true);
  EXPECT_TRUE(found.empty());
}

TEST(MatchesMask, WildcardsWithoutLetterCase) {
  EXPECT_TRUE(MatchesMask("perl.exe", "PERL.EXE"));
  EXPECT_TRUE(MatchesMask("text.TXT", "*.txt"));
  EXPECT_TRUE(MatchesMask("a1.txt", "a?.txt"));
  EXPECT_FALSE(MatchesMask("a.txt.bak", "*.txt"));
  EXPECT_FALSE(MatchesMask("perl5", "perl"));
}

}  // namespace
}  // namespace lexmora
