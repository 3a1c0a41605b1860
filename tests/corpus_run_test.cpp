#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <functional>
#include <map>
#include <memory>

#include "fake_run_host.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_claim.h"
#include "platform/unicode_text.h"
#include "profiles/tag_transfer_table.h"
#include "tagging/corpus_run.h"
#include "tagging/file_facts.h"
#include "tagging/tag_file.h"
#include "tagging/tag_group.h"
#include "tagging/tagger_batch.h"
#include "transfer/corpus_format.h"
#include "transfer/replace_all_text.h"
#include "demo_installations.h"
#include "temp_folder.h"
#include "utf8_cases.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using test::ReadBytes;
using test::WriteBytes;

// Templates that stand in for taggers.
constexpr const char* kCopyTagger = "cat %1 > %2\n";  // the "list" is the text itself
constexpr const char* kNoOutputTagger = "rm -f %2\n";
constexpr const char* kFailingTagger = "exit 1\n";

class CorpusRunTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "source");
    fs::create_directories(folder_ / "target");
    fs::create_directories(folder_ / "TT" / "bin");
    WriteBytes(folder_ / "TT" / "bin" / "tree-tagger", "");
    WriteBytes(folder_ / "source" / "a.txt", "a\tNN\tA\n");
    WriteBytes(folder_ / "source" / "b.txt", "b\tNN\tB\n");
    WriteBytes(folder_ / "source" / "c.txt", "c\tNN\tC|D\n");
    UseTemplate(kCopyTagger);
    inputs_.sourceFolder = Source();
    inputs_.files = {"a.txt", "b.txt", "c.txt"};
    inputs_.targetFolder = Target();
    inputs_.taggerPath = Utf8Path(folder_ / "TT" / "bin" / "tree-tagger");
    inputs_.rows = TagTransferTable().Rows();
    inputs_.templatePath = folder_ / "template.cfg";
    // The stand-in taggers copy their texts, which are lists already: a list's tokens
    // never reach its text's end (its tags and lemmas are words of the text).
    inputs_.failListsThatStopEarly = false;
  }

  void UseTemplate(const char* text) { WriteBytes(folder_ / "template.cfg", text); }
  std::string Source() const { return Utf8Path(folder_ / "source"); }
  std::string Target() const { return Utf8Path(folder_ / "target"); }
  std::string Lists() const { return Source() + "/tagged_cl_15_12_2026"; }
  std::string Texts() const { return Source() + "/tagged_plaintext_15_12_2026"; }
  CorpusRunOutcome Run() { return RunCorpus(inputs_, host_); }

  test::TempFolder folder_;
  CorpusRunInputs inputs_;
  test::FakeRunHost host_;
};

// Perl at one of its usual places, not on the PATH: the batch finds it there, as the
// installation check does (FindBatchPerl), since its folder is put in front of the PATH.
TEST_F(CorpusRunTest, BatchFindsPerlAtAUsualPlaceOffThePath) {
  fs::create_directories(folder_ / "usual");
  fs::create_directories(folder_ / "empty");
  WriteBytes(folder_ / "usual" / "perl", "#!/bin/sh\nprintf 'the usual perl\\n' > \"$2\"\n");
  fs::permissions(folder_ / "usual" / "perl", fs::perms::owner_exec, fs::perm_options::add);
  UseTemplate("perl %1 %2\n");
  inputs_.perlPlaces = PerlPlaces{{Utf8Path(folder_ / "empty")},
                                  {Utf8Path(folder_ / "nowhere" / "perl"), Utf8Path(folder_ / "usual" / "perl")},
                                  {},
                                  "perl"};
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", Utf8Path(folder_ / "empty").c_str(), 1);  // no Perl on it
  const CorpusRunOutcome outcome = Run();
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kDone);
  EXPECT_TRUE(outcome.failures.empty()) << (outcome.failures.empty() ? "" : outcome.failures[0].reason);
  EXPECT_EQ(ReadBytes(Lists() + "/a.txt"), "the usual perl\n");
}

TEST_F(CorpusRunTest, FailedChecksShowTheirMessageAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(CorpusRunInputs&)> change;
    Lines log;
  };
  const Case cases[] = {
      {"no files", [](CorpusRunInputs& in) { in.files.clear(); }, {}},
      {"no tagger", [](CorpusRunInputs& in) { in.taggerPath += "-gone"; },
       {"error: TreeTagger path not found!"}},
      {"target not chosen", [](CorpusRunInputs& in) { in.targetFolder = "[...]"; },
       {"error: Check target directory! It does not exist!"}},
      {"target cancelled", [](CorpusRunInputs& in) { in.targetFolder = ""; },
       {"error: Check target directory! It does not exist!"}},
      {"lists would replace the texts",
       [this](CorpusRunInputs& in) {
         in.targetFolder = Source() + "/.";
         in.listsInSubfolder = false;
       },
       {"error: The tagged lists would replace the source texts: the target folder is the "
        "source folder. Choose another target folder, or check \"Save tagged files in "
        "subdirectory (recommended)\"."}},
  };
  for (const Case& c : cases) {
    CorpusRunInputs inputs = inputs_;
    c.change(inputs);
    host_.log.clear();
    EXPECT_EQ(RunCorpus(inputs, host_).end, CorpusRunOutcome::End::kCheckFailed) << c.what;
    EXPECT_EQ(host_.log, c.log) << c.what;
  }
  host_.questionAnswer = BoxAnswer::kNo;
  host_.log.clear();
  EXPECT_EQ(Run().end, CorpusRunOutcome::End::kDeclined);
  EXPECT_EQ(host_.log, Lines{"question: Tagging and recombining could take several minutes. "
                             "Do you really want to proceed?"});
  EXPECT_EQ(ReadBytes(folder_ / "source" / "a.txt"), "a\tNN\tA\n");
  EXPECT_FALSE(fs::exists(Lists()));
}

TEST_F(CorpusRunTest, RecombiningRunShowsEachStateAndWritesListsAndTexts) {
  inputs_.mode = RunMode::kRecombining;
  host_.questionAnswer = BoxAnswer::kClosed;  // anything but No goes on
  const CorpusRunOutcome outcome = Run();
  EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kDone);
  EXPECT_EQ(host_.log, (Lines{
      "question: Tagging and recombining could take several minutes. Do you really want to proceed?",
      "Button6: Please wait... (Task 1/2) (disabled)", "Button24 off", "Button1 on",
      "max 3", "progress 0", "Label16: " + Lists() + "/",
      "progress 1", "progress 2", "progress 3",
      "Label16: " + Texts(), "Button6: Please wait... (Task 2/2) (disabled)",
      "max 2", "progress 0", "progress 0", "progress 1", "progress 2",
      "Button6: Please wait... (Task 2/2)", "Button24 on", "Button1 off",
      "Label16: " + Target(), "Button6: Tag and recombine corpus",
      "information: Transfer successfull. Rest of recombined corpus in: " + Texts(),
      "open " + Target()}));
  EXPECT_EQ(host_.taggedLists, (Lines{Lists() + "/a.txt", Lists() + "/b.txt", Lists() + "/c.txt"}));
  EXPECT_EQ(ReadBytes(Texts() + "/tf_c.txt"), " C\xB5" "D");
  EXPECT_FALSE(fs::exists(folder_ / "TT" / "bin" / "Pellwick.bat"));
}

// The bar starts empty and never gets an empty range, which is drawn as a busy bar; a
// single list still ends with a full bar.
TEST_F(CorpusRunTest, ProgressRangeIsNeverEmpty) {
  inputs_.mode = RunMode::kRecombining;
  inputs_.files = {"a.txt"};
  Run();
  EXPECT_EQ(host_.Lines("max"), (Lines{"max 1", "max 1"}));
  EXPECT_EQ(host_.Lines("progress"), (Lines{"progress 0", "progress 1", "progress 0", "progress 1"}));
}

TEST_F(CorpusRunTest, TaggingOnlyIntoTheTargetFolder) {
  inputs_.listsInSubfolder = false;
  inputs_.deleteLists = CorpusRunInputs::ListDeletion::kAtEveryEnd;  // no effect in this mode
  WriteBytes(folder_ / "target" / "a.txt", "old");
  host_.informationAnswer = BoxAnswer::kClosed;
  EXPECT_EQ(Run().end, CorpusRunOutcome::End::kDone);
  EXPECT_EQ(host_.Lines("Button6: Please wait"), (Lines{"Button6: Please wait... (Task 1/1) (disabled)",
                                                       "Button6: Please wait... (Task 1/1)"}));
  EXPECT_EQ(host_.Lines("information"),
            Lines{"information: Transfer successfull. Rest of recombined corpus in: " + Target()});
  EXPECT_TRUE(host_.Lines("open").empty());
  EXPECT_EQ(ReadBytes(folder_ / "target" / "a.txt"), "a\tNN\tA\n");
  EXPECT_FALSE(fs::exists(Texts()));
  EXPECT_FALSE(fs::exists(Lists()));
}

TEST_F(CorpusRunTest, DeletingListsKeepsOnlyTheTexts) {
  inputs_.mode = RunMode::kRecombining;
  inputs_.deleteLists = CorpusRunInputs::ListDeletion::kAtEveryEnd;
  Run();
  // The deletion is told, then done as blocking work, which the window does off its
  // thread: thousands of lists take seconds.
  bool deletedAsBlockingWork = false;
  host_.onBlocking = [&](test::FakeRunHost& host) {
    if (host.log.back() == "deleting " + Lists()) deletedAsBlockingWork = fs::exists(Lists());
  };
  Run();  // the same day: same folders, files replaced
  EXPECT_TRUE(deletedAsBlockingWork);
  EXPECT_FALSE(fs::exists(Lists()));
  EXPECT_EQ(ReadBytes(Texts() + "/tf_a.txt"), " A");
  EXPECT_TRUE(fs::exists(folder_ / "source" / "a.txt"));
}

TEST_F(CorpusRunTest, SlashDateMakesOneFolderLevel) {
  host_.date = "12/15/26";
  Run();
  EXPECT_TRUE(fs::exists(Source() + "/tagged_cl_12_15_26/a.txt"));
}

TEST_F(CorpusRunTest, CancelEndsAfterTheFileInHand) {
  struct Case {
    const char* what;
    bool inTaskTwo;
    int cancelAtProgress;
    bool deleteLists;
    std::string message;
    Lines texts;
  };
  const Case cases[] = {
      {"task 1", false, 1, false, "Transfer canceled. Recombined corpus in: " + Lists(), {}},
      {"task 1, lists deleted", false, 1, true, "Transfer canceled. Recombined corpus in: " + Source(), {}},
      {"task 2", true, 0, false, "Transfer canceled. Rest of recombined corpus in: " + Texts(), {"tf_a.txt"}},
  };
  for (const Case& c : cases) {
    inputs_.mode = RunMode::kRecombining;
    inputs_.deleteLists = c.deleteLists ? CorpusRunInputs::ListDeletion::kAtEveryEnd : CorpusRunInputs::ListDeletion::kNever;
    fs::remove_all(Lists());
    fs::remove_all(Texts());
    host_.log.clear();
    // Task 1 counts from 1, Task 2 from 0.
    host_.onProgress = [&](test::FakeRunHost& host, int position) {
      const bool inTaskTwo = !host.Lines("Label16: " + Texts()).empty();
      if (inTaskTwo == c.inTaskTwo && position == c.cancelAtProgress) host.cancel = true;
    };
    EXPECT_EQ(Run().end, CorpusRunOutcome::End::kCancelled) << c.what;
    EXPECT_EQ(host_.Lines("information"), Lines{"information: " + c.message}) << c.what;
    Lines texts;
    if (fs::exists(Texts())) {
      for (const auto& e : fs::directory_iterator(Texts())) texts.push_back(e.path().filename());
    }
    EXPECT_EQ(texts, c.texts) << c.what;
    EXPECT_EQ(fs::exists(Lists()), !c.deleteLists) << c.what;
  }
}

TEST_F(CorpusRunTest, FailingTaggerFailsItsFilesAndKeepsEarlierLists) {
  struct Case {
    const char* what;
    const char* batchTemplate;
    std::string reason;       // of every file
    std::string taggerWords;  // quoted for every file
    Lines lists = {"a.txt"};  // what the list folder holds afterwards
    bool earlierListKept = true;
  };
  const Case cases[] = {
      {"writes part of a list, exits 1", "head -c 3 %1 > %2\nexit 1\n", "the tagger ended with exit code 1", "",
       {"a.txt", "b.txt", "c.txt"}},
      {"tags, then deletes its input", "cat %1 > %2\nrm %1\n",
       "the source text was deleted or replaced while the tagger ran", "", {"a.txt", "b.txt", "c.txt"}, false},
      {"cannot start", "\"%TAGDIR%/bin/no-such-tagger\" %1 > %2\n", "the tagger ended with exit code 127",
       "not found"},
      {"exits 1", "exit 1\n", "the tagger ended with exit code 1", ""},
      {"writes nothing", "rem nothing\n", "the tagger wrote an empty tagged list for a text that holds words", ""},
      {"writes only to its error stream", "echo Lexikon fehlt >&2\n",
       "the tagger wrote an empty tagged list for a text that holds words", "Lexikon fehlt"},
      {"sleeps past the time-out", "sleep 30\ncat %1 > %2\n", "the tagger ran longer than 1 s and was stopped", ""},
      {"deletes its input", "rm %1\n", "the tagger wrote an empty tagged list for a text that holds words", ""},
      {"deletes its output", "rm %2\n", "the tagger wrote no tagged list", ""},
  };
  inputs_.mode = RunMode::kRecombining;
  inputs_.jobs = 3;
  inputs_.timeLimit = std::chrono::seconds(1);
  for (const Case& c : cases) {
    UseTemplate(c.batchTemplate);
    fs::remove_all(Lists());
    fs::remove_all(Texts());
    fs::create_directories(Lists());
    WriteBytes(Lists() + "/a.txt", "an earlier good list");
    host_.log.clear();
    const CorpusRunOutcome outcome = Run();
    EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kDone) << c.what;
    ASSERT_EQ(outcome.failures.size(), 3u) << c.what;
    EXPECT_EQ(outcome.failures[1].file, "b.txt") << c.what;
    EXPECT_EQ(outcome.failures[1].reason, c.reason) << c.what;
    EXPECT_NE(outcome.failures[1].taggerWords.find(c.taggerWords), std::string::npos)
        << c.what << ": " << outcome.failures[1].taggerWords;
    Lines lists;
    for (const auto& e : fs::directory_iterator(Lists())) lists.push_back(e.path().filename());
    std::ranges::sort(lists);
    EXPECT_EQ(lists, c.lists) << c.what;
    EXPECT_EQ(ReadBytes(Lists() + "/a.txt") == "an earlier good list", c.earlierListKept) << c.what;
    EXPECT_TRUE(fs::is_empty(Texts())) << c.what;
    // The window: the German message for a missing list, then the count before the end.
    EXPECT_EQ(host_.Lines("error: Achtung").size(), std::string(c.what) == "deletes its output" ? 3u : 0u);
    // Nothing was made: an error box in place of the end box.
    const Lines errors = host_.Lines("error: Transfer failed: no file could be recombined.\n\n3 files failed");
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_NE(errors[0].find("\nb.txt: " + c.reason), std::string::npos) << errors[0];
    EXPECT_TRUE(host_.Lines("information").empty()) << c.what;
    WriteBytes(folder_ / "source" / "a.txt", "a\tNN\tA\n");
    WriteBytes(folder_ / "source" / "b.txt", "b\tNN\tB\n");
    WriteBytes(folder_ / "source" / "c.txt", "c\tNN\tC|D\n");
  }
}

// The end box tells the truth: the specified words where files came out, the failed
// files named after them, and an error box where nothing came out.
TEST_F(CorpusRunTest, EndBoxTellsWhatFailed) {
  struct Case {
    const char* what;
    RunMode mode;
    const char* batchTemplate;
    std::string box;
  };
  const Case cases[] = {
      {"all tagged", RunMode::kRecombining, kCopyTagger,
       "information: Transfer successfull. Rest of recombined corpus in: " + Texts()},
      {"one failed", RunMode::kRecombining, "cat %1 > %2\ngrep -qv B %1\n",
       "information: Transfer successfull. Rest of recombined corpus in: " + Texts() +
           "\n\n1 file failed and is not in the corpus:\nb.txt: the tagger ended with exit code 1"},
      {"all failed, tagging only", RunMode::kTaggingOnly, kFailingTagger,
       "error: Transfer failed: no file could be tagged.\n\n3 files failed and are not in the corpus:\n"
       "a.txt: the tagger ended with exit code 1\nb.txt: the tagger ended with exit code 1\n"
       "c.txt: the tagger ended with exit code 1"},
  };
  for (const Case& c : cases) {
    inputs_.mode = c.mode;
    UseTemplate(c.batchTemplate);
    host_.log.clear();
    Run();
    Lines boxes = host_.Lines("information");
    for (const std::string& error : host_.Lines("error")) boxes.push_back(error);
    EXPECT_EQ(boxes, Lines{c.box}) << c.what;
    EXPECT_EQ(host_.Lines("open").size(), c.box.starts_with("information") ? 1u : 0u) << c.what;
  }
}

// Tags the table has no row for: a list mostly of them fails with nothing of it written
// (text or corpus format), unless the run allows them; the others' texts leave the
// tokens out, and the end box names both. Exactly half is not most.
TEST_F(CorpusRunTest, TagsNotInTheTableFailAListOrAreToldInTheEndBox) {
  WriteBytes(folder_ / "source" / "a.txt", "The\tDT\tthe\ncat\tNN\tcat\nsleeps\tVBZ\tsleep\n");
  WriteBytes(folder_ / "source" / "b.txt", "darauf\tPROAV\tdarauf\nHaus\tNN\tHaus\n");
  const std::string leftOut = "\n\nTokens left out, as the table has no row for their tags:\nb.txt: PROAV 1";
  struct Case {
    const char* what;
    bool allow;
    std::vector<OutputFormat> formats;
    std::string box;
    std::vector<std::string> written;  // the outputs below the target
  };
  const Case cases[] = {
      {"refused", false, {OutputFormat::kText},
       "information: Transfer successfull. Rest of recombined corpus in: " + Texts() +
           "\n\n1 file failed and is not in the corpus:\n"
           "a.txt: its tags are not the table's: DT, VBZ; a parameter file for another language?" + leftOut,
       {"tf_b.txt", "tf_c.txt"}},
      {"allowed", true, {OutputFormat::kText},
       "information: Transfer successfull. Rest of recombined corpus in: " + Texts() +
           "\n\nTokens left out, as the table has no row for their tags:\na.txt: DT 1, VBZ 1\nb.txt: PROAV 1",
       {"tf_a.txt", "tf_b.txt", "tf_c.txt"}},
      {"refused, vertical text only", false, {OutputFormat::kVerticalText}, "", {"b.vrt", "c.vrt"}},
  };
  for (const Case& c : cases) {
    test::TempFolder target;
    inputs_.mode = RunMode::kRecombining;
    inputs_.allowUnknownTags = c.allow;
    inputs_.formats = c.formats;
    inputs_.datedFoldersInTarget = true;
    inputs_.targetFolder = Utf8Path(target.Path());
    host_.log.clear();
    const CorpusRunOutcome outcome = Run();
    EXPECT_EQ(outcome.failures.size(), c.allow ? 0u : 1u) << c.what;
    if (!c.box.empty()) {
      std::string box = c.box;
      box.replace(box.find(Texts()), Texts().size(), outcome.textFolder);
      EXPECT_EQ(host_.Lines("information"), Lines{box}) << c.what;
    }
    Lines written;
    for (const auto& entry : fs::recursive_directory_iterator(target.Path())) {
      const std::string name = entry.path().filename().string();
      if (entry.path().parent_path().filename().string().starts_with("tagged_cl_") || !entry.is_regular_file()) continue;
      if (!name.starts_with(".")) written.push_back(name);
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written) << c.what;
  }
}

// A folder the run cannot write ends it before the first file is tagged, with the error
// its first write would have given: here a text folder whose name is too long to be made.
TEST_F(CorpusRunTest, UnwritableTextFolderRefusedBeforeTagging) {
  inputs_.mode = RunMode::kRecombining;
  inputs_.listsInSubfolder = false;
  host_.date = std::string(250, '1');
  const CorpusRunOutcome outcome = Run();
  EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kFailed);
  EXPECT_EQ(outcome.filesTagged, 0);
  EXPECT_TRUE(host_.Lines("progress 1").empty());
  EXPECT_TRUE(outcome.error.starts_with("Datei \"" + Source() + "/tagged_plaintext_1111")) << outcome.error;
  EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(CorpusRunTest, TargetsThatAliasTheSourcesAreRefused) {
  namespace fs = std::filesystem;
  const fs::path source = folder_ / "source", target = folder_ / "target";
  struct Case {
    const char* what;
    std::function<void()> make;
    bool listsInSubfolder;
    std::string target;
    std::string message;
  };
  auto forEachSource = [&](auto link) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) link(source / name, target / name);
  };
  const std::string sameFile = "The output " + Target() + "/a.txt is the source text " + Source() + "/a.txt";
  const Case cases[] = {
      {"hard links", [&] { forEachSource([](const auto& s, const auto& t) { fs::create_hard_link(s, t); }); }, false, Target(), sameFile},
      {"symbolic links", [&] { forEachSource([](const auto& s, const auto& t) { fs::create_symlink(s, t); }); }, false, Target(), sameFile},
      {"the folder itself", [] {}, false, Source(), "The tagged lists would replace the source texts"},
      {"a link to the folder", [&] { fs::create_directory_symlink(source, folder_ / "link"); }, false,
       Utf8Path(folder_ / "link"), "The tagged lists would replace the source texts"},
      {"a list folder that links to the sources", [&] { fs::create_directory_symlink(source, Lists()); }, true,
       Target(), "The output " + Lists() + "/a.txt is the source text " + Source() + "/a.txt"},
  };
  for (const Case& c : cases) {
    fs::remove_all(target);
    fs::create_directory(target);
    fs::remove(folder_ / "link");
    fs::remove(Lists());
    c.make();
    inputs_.listsInSubfolder = c.listsInSubfolder;
    inputs_.targetFolder = c.target;
    host_.log.clear();
    EXPECT_EQ(Run().end, CorpusRunOutcome::End::kCheckFailed) << c.what;
    ASSERT_EQ(host_.log.size(), 1u) << c.what;
    EXPECT_TRUE(host_.log[0].starts_with("error: " + c.message)) << c.what << ": " << host_.log[0];
    EXPECT_EQ(ReadBytes(source / "a.txt"), "a\tNN\tA\n") << c.what;
    EXPECT_EQ(ReadBytes(source / "c.txt"), "c\tNN\tC|D\n") << c.what;
  }
}

TEST_F(CorpusRunTest, DayFolderHeldByALiveRunOrBlockedIsPassedOver) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<ClaimedFile>()> make;
    CorpusRunInputs::DatedFolders datedFolders;
    std::string lists;  // where the run puts them
  };
  auto held = [this] {
    fs::create_directories(Lists());
    return ClaimedFile::TryClaim(PathFromUtf8(Lists()) / ".lexmora-run");
  };
  auto blocked = [this] {
    WriteBytes(Lists(), "a file in the folder's place");
    return std::unique_ptr<ClaimedFile>();
  };
  auto earlier = [this] {
    fs::create_directories(Lists());
    return std::unique_ptr<ClaimedFile>();
  };
  const Case cases[] = {
      {"held by a live run", held, CorpusRunInputs::DatedFolders::kSharedForTheDay, Lists() + "_2"},
      {"a file in its place", blocked, CorpusRunInputs::DatedFolders::kSharedForTheDay, Lists() + "_2"},
      {"an earlier run's, shared by the window", earlier, CorpusRunInputs::DatedFolders::kSharedForTheDay, Lists()},
      {"an earlier run's, never shared by the command line", earlier, CorpusRunInputs::DatedFolders::kNewForEachRun,
       Lists() + "_2"},
      {"an earlier run's, taken again by a stamped run", earlier, CorpusRunInputs::DatedFolders::kExactlyTheStamped,
       Lists()},
  };
  inputs_.mode = RunMode::kRecombining;
  for (const Case& c : cases) {
    fs::remove_all(Lists());
    fs::remove_all(Lists() + "_2");
    const auto claim = c.make();
    inputs_.datedFolders = c.datedFolders;
    const CorpusRunOutcome outcome = Run();
    EXPECT_EQ(outcome.listFolder, c.lists) << c.what;
    EXPECT_EQ(ReadBytes(c.lists + "/a.txt"), "a\tNN\tA\n") << c.what;
    EXPECT_FALSE(fs::exists(c.lists + "/.lexmora-run")) << c.what;
  }
}

TEST_F(CorpusRunTest, CancelTellsWhatBecameOfTheFilesInHand) {
  // Cancel once the first file is done: with three places all three are in hand; with
  // one, and the second file tagged before, none is (and the run must not wait for it).
  const struct {
    const char* what;
    int jobs;
    std::set<std::string> alreadyTagged;
    int filesTagged;
  } cases[] = {
      {"three in hand", 3, {}, 3},
      {"none in hand after a file tagged before", 1, {"b.txt"}, 1},
  };
  for (const auto& c : cases) {
    inputs_.jobs = c.jobs;
    inputs_.alreadyTagged = c.alreadyTagged;
    host_.taggedLists.clear();
    host_.onEvents = [](test::FakeRunHost& host) { host.cancel = true; };
    const CorpusRunOutcome outcome = Run();
    EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kCancelled) << c.what;
    EXPECT_EQ(outcome.filesTagged, c.filesTagged) << c.what;
    // The window lists the lists that stand from before with those tagged now.
    EXPECT_EQ(host_.taggedLists.size(), c.filesTagged + c.alreadyTagged.size()) << c.what;
  }
}

TEST_F(CorpusRunTest, OutputsReplaceLinksInsteadOfWritingThroughThem) {
  // A link of the list's name to a file that is no source: the list takes its place.
  WriteBytes(folder_ / "elsewhere.txt", "keep");
  fs::create_symlink(folder_ / "elsewhere.txt", folder_ / "target" / "a.txt");
  fs::create_hard_link(folder_ / "elsewhere.txt", folder_ / "target" / "b.txt");
  inputs_.listsInSubfolder = false;
  EXPECT_EQ(Run().end, CorpusRunOutcome::End::kDone);
  EXPECT_EQ(ReadBytes(folder_ / "elsewhere.txt"), "keep");
  EXPECT_FALSE(fs::is_symlink(folder_ / "target" / "a.txt"));
  EXPECT_EQ(ReadBytes(folder_ / "target" / "b.txt"), "b\tNN\tB\n");
}

TEST_F(CorpusRunTest, OneFileThatCannotBeWrittenFailsAlone) {
  // A text name one byte too long for the file system: the list fits, "tf_" + it not.
  const std::string longName = std::string(251, 'x') + ".txt";
  WriteBytes(folder_ / "source" / longName, "x\tNN\tX\n");
  inputs_.files = {"a.txt", longName, "c.txt"};
  inputs_.mode = RunMode::kRecombining;
  const CorpusRunOutcome outcome = Run();
  EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kDone);
  EXPECT_EQ(outcome.filesTagged, 3);
  EXPECT_EQ(outcome.listsRecombined, 2);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_NE(outcome.failures[0].reason.find("kann nicht erstellt werden"), std::string::npos);
  EXPECT_EQ(ReadBytes(Texts() + "/tf_c.txt"), " C\xB5" "D");
}

TEST_F(CorpusRunTest, ErrorMidRunIsReportedAndTheNextRunWorks) {
  fs::remove(folder_ / "template.cfg");
  EXPECT_EQ(Run().end, CorpusRunOutcome::End::kFailed);
  const Lines failures = host_.Lines("failure");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("kann nicht geöffnet werden"), std::string::npos);
  EXPECT_EQ(Lines(host_.log.end() - 5, host_.log.end()),
            (Lines{"Button6: Tag and recombine corpus", "Button24 on", "Button1 off",
                   "Label16: " + Target(), failures[0]}));
  UseTemplate(kCopyTagger);
  EXPECT_EQ(Run().end, CorpusRunOutcome::End::kDone);
}

TEST_F(CorpusRunTest, ParallelTaggingGivesTheSameFilesInTheSameOrder) {
  UseTemplate("sleep 0.$(( $(od -An -N1 -tu1 /dev/urandom) % 3 ))\ncat %1 > %2\n");
  inputs_.mode = RunMode::kRecombining;
  inputs_.jobs = 2;
  Run();
  const Lines parallel = host_.taggedLists;
  const std::string text = ReadBytes(Texts() + "/tf_b.txt");
  inputs_.jobs = 1;
  Run();
  EXPECT_EQ(parallel, host_.taggedLists);
  EXPECT_EQ(text, ReadBytes(Texts() + "/tf_b.txt"));
}

TEST_F(CorpusRunTest, ASlowFileHoldsOnePlaceOnly) {
  // a.txt's tagger waits until f.txt's has run (ten seconds at most); with two places the
  // other five are tagged meanwhile, and never more than two taggers run at once.
  const std::string log = Utf8Path(folder_ / "log");
  const std::string marker = Utf8Path(folder_ / "f-done");
  const std::string batch = "echo start >> \"" + log + "\"\n" +
                            "grep -q slow %1 && for i in $(seq 100); do [ -f \"" + marker + "\" ] && break; sleep 0.1; done\n" +
                            "cat %1 > %2\ngrep -q last %1 && touch \"" + marker + "\"\n" +
                            "echo end $(basename %1) >> \"" + log + "\"\n";
  UseTemplate(batch.c_str());
  WriteBytes(folder_ / "source" / "a.txt", "a\tNN\tslow\n");
  for (const char* name : {"d.txt", "e.txt"}) WriteBytes(folder_ / "source" / name, "d\tNN\tD\n");
  WriteBytes(folder_ / "source" / "f.txt", "f\tNN\tlast\n");
  inputs_.files = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"};
  inputs_.jobs = 2;
  EXPECT_EQ(Run().filesTagged, 6);
  EXPECT_EQ(host_.taggedLists.size(), 6u);
  EXPECT_EQ(host_.taggedLists.front(), Lists() + "/a.txt");
  std::istringstream events(ReadBytes(folder_ / "log"));
  int running = 0, most = 0;
  std::string last;
  for (std::string event; std::getline(events, event); last = event) {
    running += event == "start" ? 1 : -1;
    most = std::max(most, running);
  }
  EXPECT_EQ(most, 2);
  EXPECT_EQ(last, "end a.txt");
}

// An installation folder's name is data: each either works or is refused with a message
// that names the character, and none runs a command.
TEST_F(CorpusRunTest, HostileInstallationFoldersWorkOrAreRefused) {
  struct Case {
    std::string folder;
    std::string refusal;  // empty: the run works
  };
  const Case cases[] = {
      {"x\ntouch PWNED #", "a line feed"},
      {"x\rtouch PWNED", "a carriage return"},
      {"tab\there", "a control character (U+0009)"},
      {"quote\"touch PWNED", "a double quote"},
      {"Greek \xCE\xB1\xCE\xB2", "a character that the ANSI code page cannot hold"},
      {"raw \xE4", "bytes that are not UTF-8"},
      {"100%TAGDIR% 50%", ""},
      {"%1 %~2 %%", ""},
      {"M\xC3\xBCller & S\xC3\xB6hne", ""},
      {"$(touch PWNED) `touch PWNED`", ""},
      {"a;touch PWNED|b's", ""},
  };
  fs::copy(LEXMORA_DEMO_CORPUS, folder_ / "corpus");
  inputs_.sourceFolder = Utf8Path(folder_ / "corpus");
  inputs_.files = {"garten.txt", "regen.txt", "termine.txt"};
  inputs_.templatePath = LEXMORA_TEMPLATE;
  for (const Case& c : cases) {
    const fs::path root = folder_ / "installations" / c.folder;
    fs::create_directories(root);
    fs::copy(fs::path(LEXMORA_DEMO_TAGGER).parent_path().parent_path(), root, fs::copy_options::recursive);
    inputs_.taggerPath = Utf8Path(root / "bin" / "tree-tagger");
    host_.log.clear();
    const CorpusRunOutcome outcome = Run();
    if (c.refusal.empty()) {
      EXPECT_EQ(outcome.filesTagged, 3) << c.folder;
    } else {
      EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kFailed) << c.folder;
      EXPECT_NE(outcome.error.find("holds " + c.refusal + ", which a line of the tagger batch cannot hold"),
                std::string::npos)
          << outcome.error;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
      EXPECT_NE(entry.path().filename(), "PWNED") << c.folder;
    }
  }
  EXPECT_FALSE(fs::exists("PWNED"));
}

// The installation's files that the batch's programs read (those the template names),
// and the template, are opened only as regular files: a FIFO or a folder in their place
// ends the run with a message that names it before any file is tagged, whether or not
// the tagger's encoding is to be read from the parameter file (a FIFO would otherwise
// hold the run for ever).
TEST_F(CorpusRunTest, IrregularInstallationFilesEndTheRunBeforeTagging) {
  constexpr const char* kReadsInstallation =
      "cat \"%TAGDIR%/cmd/tokenize.pl\" \"%TAGDIR%/lib/german.par\" > /dev/null\ncat %1 > %2\n";
  UseTemplate(kReadsInstallation);
  fs::create_directories(folder_ / "TT" / "lib");
  fs::create_directories(folder_ / "TT" / "cmd");
  const fs::path parameters = folder_ / "TT" / "lib" / "german.par";
  const fs::path tokenizer = folder_ / "TT" / "cmd" / "tokenize.pl";
  const fs::path templateFile = folder_ / "template.cfg";
  auto fifo = [](const fs::path& file) { return [file] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }; };
  auto folder = [](const fs::path& file) { return [file] { fs::create_directory(file); }; };
  struct Case {
    const char* what;
    fs::path file;
    std::function<void()> make;
    EncodingChoice taggerEncoding;
    std::string kind;
  };
  const Case cases[] = {
      {"parameter file as a FIFO", parameters, fifo(parameters), EncodingChoice::kAuto, "a FIFO"},
      {"parameter file as a FIFO, encoding given", parameters, fifo(parameters), EncodingChoice::kAnsi, "a FIFO"},
      {"parameter file as a folder", parameters, folder(parameters), EncodingChoice::kAuto, "a folder"},
      {"tokenizer as a FIFO", tokenizer, fifo(tokenizer), EncodingChoice::kUtf8, "a FIFO"},
      {"template as a FIFO", templateFile, fifo(templateFile), EncodingChoice::kAuto, "a FIFO"},
  };
  for (const Case& c : cases) {
    fs::remove(c.file);
    c.make();
    inputs_.taggerEncoding = c.taggerEncoding;
    const CorpusRunOutcome outcome = Run();
    EXPECT_EQ(outcome.end, CorpusRunOutcome::End::kFailed) << c.what;
    EXPECT_EQ(outcome.error,
              "Datei " + Utf8Path(c.file) + " kann nicht geöffnet werden. It is " + c.kind + ", not a regular file")
        << c.what;
    EXPECT_EQ(outcome.filesTagged, 0) << c.what;
    EXPECT_FALSE(fs::exists(Lists())) << c.what;
    fs::remove(c.file);
    UseTemplate(kReadsInstallation);
  }
  WriteBytes(parameters, "ANSI parameters \xE4");  // regular files again: the run works
  WriteBytes(tokenizer, "");
  inputs_.taggerEncoding = EncodingChoice::kAuto;
  EXPECT_EQ(Run().filesTagged, 3);
}

// A source is read in chunks for its hash, its form, the word check and the tagger's
// copy; at every chunk size the results are those of the whole text read at once, with
// characters and marks cut by a chunk border anywhere.
TEST(SourceInChunks, GivesWhatTheWholeTextGives) {
  struct Case {
    const char* what;
    std::string bytes;
    EncodingChoice choice;
  };
  const std::string utf8 = "F\xC3\xBCr \xE2\x80\x9E" "Anna\xE2\x80\x9C \xE2\x82\xAC \xF0\x9F\x98\x80 \xE2\x86\x90 s\xC3\xBC\xC3\x9F.\r\n";
  std::string everyCase;  // the table of sequences UTF-8 readers disagree on
  for (const test::Utf8Case& c : test::Utf8Cases()) everyCase += c.bytes + " ";
  const Case cases[] = {
      {"every sequence of the UTF-8 table, by choice", everyCase, EncodingChoice::kUtf8},
      {"every sequence of the UTF-8 table, guessed", utf8 + everyCase, EncodingChoice::kAuto},
      {"UTF-8", utf8 + utf8, EncodingChoice::kAuto},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, EncodingChoice::kAuto},
      {"UTF-16LE, a pair, an odd last byte", std::string("\xFF\xFE" "F\0\xFC\0r\0 \0\x3D\xD8\x00\xDE\xAC\x20" "x", 17),
       EncodingChoice::kAuto},
      {"UTF-16BE, lone surrogates", std::string("\xFE\xFF\0a\xD8\x3D\0b\xDC\x00\0c\xD8\x3D", 14), EncodingChoice::kAuto},
      {"ANSI", "F\xFCr s\xFC\xDF \x80 Anna.\n", EncodingChoice::kAuto},
      {"ASCII, then UTF-8 late", "Ein Text ohne Umlaut, dann gr\xC3\xBC\xC3\x9F.", EncodingChoice::kAuto},
      {"UTF-8, then a byte that is not", utf8 + "Ende \xE4", EncodingChoice::kAuto},
      {"UTF-8 as ANSI by choice", utf8, EncodingChoice::kAnsi},
      {"not UTF-8 by choice: overlong forms, cut and stray sequences",
       "ab\xC0\x80 c\xE0\x80\x80 d\x80\x80\x80\x80\x80 \xF8x \xE2\x82 y\xC3\xA4 \xF5\x80\x80\x80 z\xE2\x82",
       EncodingChoice::kUtf8},
      {"mark-like bytes inside", "a\xEF\xBB\xBF" "b\xFF\xFE" "c", EncodingChoice::kAuto},
      {"blanks after a mark", "\xEF\xBB\xBF \r\n\t ", EncodingChoice::kAuto},
      {"empty", "", EncodingChoice::kUtf8},
      {"UTF-16LE without mark, a pair cut anywhere", std::string("F\0\xFC\0r\0 \0\x3D\xD8\x00\xDE \0a\0.\0", 18),
       EncodingChoice::kAuto},
      {"UTF-16BE without mark, ANSI chosen, a lone surrogate", std::string("\0F\0\xFC\0r\xDC\x00\0 \0a\0.\0\n", 16),
       EncodingChoice::kAnsi},
      {"UTF-32LE, a pair's worth, beyond Unicode, a cut last unit",
       std::string("\xFF\xFE\0\0" "F\0\0\0\xFC\0\0\0\x00\xF6\x01\0\0\0\x11\0\0\xD8\0\0" ".\0\0\0\n\0", 30),
       EncodingChoice::kAuto},
      {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0F\0\0\0\xFC\0\0\x20\xAC\0\x01\xF6\x00\0\0\0\n", 24),
       EncodingChoice::kUtf8},
  };
  test::TempFolder folder;
  const fs::path file = folder / "source.txt";
  for (const Case& c : cases) {
    WriteBytes(file, c.bytes);
    const TextForm form = FormOf(c.bytes, c.choice);
    const std::string_view text = std::string_view(c.bytes).substr(DetectEncoding(c.bytes).markLength);
    for (const std::size_t chunk : {std::size_t{4}, std::size_t{5}, std::size_t{6}, std::size_t{7}, std::size_t{11},
                                    kSourceChunkSize}) {
      const std::string where = std::string(c.what) + ", chunks of " + std::to_string(chunk);
      const SourceScan scan = ScanSource(file, c.choice, chunk);
      EXPECT_EQ(scan.form, form) << where;
      EXPECT_EQ(scan.holdsAWord, HoldsAWord(c.bytes)) << where;
      EXPECT_EQ(scan.facts.size, c.bytes.size()) << where;
      EXPECT_EQ(scan.facts.hash, ContentHash(c.bytes)) << where;
      for (const TextEncoding to : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE}) {
        std::size_t wholeLost = 0, lost = 0, wholeMalformed = 0, malformed = 0;
        const std::string whole = TextFromUtf8(Utf8FromText(text, form.encoding, wholeMalformed), to, wholeLost);
        std::string streamed;
        std::size_t pieces = 0;
        const auto sink = [&](std::string_view piece) {
          streamed += piece;
          ++pieces;
        };
        ConvertSource(file, scan, to, sink, lost, malformed, chunk);
        EXPECT_EQ(streamed, whole) << where << " into " << EncodingName(to);
        // Handed on as it is read, never held whole to the end.
        if (c.bytes.size() > 3 * chunk) {
          EXPECT_GT(pieces, 1u) << where << " into " << EncodingName(to);
        }
        EXPECT_EQ(lost, wholeLost) << where << " into " << EncodingName(to);
        EXPECT_EQ(malformed, wholeMalformed) << where << " into " << EncodingName(to);
      }
    }
  }
  // Zero bytes that tell no encoding are refused as the whole text is, wherever they
  // lie: in the first chunk or only past it.
  const std::string longAnsi(64, 'a');
  const std::string refused[] = {
      std::string("D\0\0\0i\0\0\0e\0\0\0.\0\0\0", 16),  // UTF-32 without mark
      longAnsi + std::string("\0.\r\n", 4),               // a stray zero byte late
  };
  for (const std::string& bytes : refused) {
    WriteBytes(file, bytes);
    EXPECT_THROW(FormOf(bytes), Error);
    for (const std::size_t chunk : {std::size_t{4}, std::size_t{7}, kSourceChunkSize}) {
      try {
        ScanSource(file, EncodingChoice::kAuto, chunk);
        ADD_FAILURE() << "chunks of " << chunk;
      } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be told"), std::string::npos) << error.what();
      }
      EXPECT_EQ(ScanSource(file, EncodingChoice::kAnsi, chunk).form, TextForm{}) << "chunks of " << chunk;
    }
  }
  // A source changed between its scan and its copy gives no copy of other bytes.
  WriteBytes(file, "Ein Text.");
  const SourceScan scan = ScanSource(file, EncodingChoice::kAuto, 4);
  WriteBytes(file, "Ein Test.");
  std::size_t lost = 0, malformed = 0;
  EXPECT_THROW(ConvertSource(file, scan, TextEncoding::Utf8, [](std::string_view) {}, lost, malformed, 4), Error);
}

// With paragraph marks, each run of empty lines between lines with content becomes one
// line holding the mark, ended as the run's first empty line was; empty lines first and
// last, and every other byte, stay. The same wherever the pieces are cut.
TEST(ParagraphMarker, MarksEachRunOfEmptyLinesBetweenContent) {
  const std::string m(kParagraphMark);
  struct Case {
    const char* what;
    std::string text;
    std::string marked;
  };
  const Case cases[] = {
      {"two paragraphs", "Die Katze schl\xE4" "ft.\n\nDer Hund bellt.\n", "Die Katze schl\xE4" "ft.\n" + m + "\nDer Hund bellt.\n"},
      {"several empty lines, of blanks and TABs", "A\n \t\n\n  \nB", "A\n" + m + "\nB"},
      {"CR LF", "A\r\n\r\n\r\nB\r\nC\r\n", "A\r\n" + m + "\r\nB\r\nC\r\n"},
      {"a lone CR", "A\r\rB", "A\r" + m + "\rB"},
      {"the first empty line's break ends the mark's line", "A\n\t\r\n\nB", "A\n" + m + "\r\nB"},
      {"blanks before content stay", "A\n\n  B\n \tC", "A\n" + m + "\n  B\n \tC"},
      {"leading and trailing empty lines stay", "\n \r\n\tA\n\nB\n\n \n\t", "\n \r\n\tA\n" + m + "\nB\n\n \n\t"},
      {"no empty line", "A\nB\r\n  C\rD\n", "A\nB\r\n  C\rD\n"},
      {"nothing but empty lines", " \n\n\t\r\n", " \n\n\t\r\n"},
      {"empty", "", ""},
      {"one line", "A", "A"},
  };
  for (const Case& c : cases) {
    for (std::size_t first = 0; first <= c.text.size(); ++first) {
      for (std::size_t second = first; second <= c.text.size(); ++second) {
        std::string out;
        ParagraphMarker marker([&](std::string_view piece) { out += piece; });
        marker.Feed(c.text.substr(0, first));
        marker.Feed(c.text.substr(first, second - first));
        marker.Feed(c.text.substr(second));
        marker.Finish();
        EXPECT_EQ(out, c.marked) << c.what << ", cut at " << first << " and " << second;
      }
    }
  }
  // A run longer than is held goes as it stands, the mark after it; memory stays flat.
  const std::string longRun(ParagraphMarker::kHeldAtMost + 10, '\n');
  const std::string longBlanks(ParagraphMarker::kHeldAtMost + 10, ' ');
  const Case longCases[] = {
      {"a long run", "A\n" + longRun + "B", "A\n" + longRun + m + "\nB"},
      {"a long run at the end", "A\n" + longRun, "A\n" + longRun},
      {"a long line of blanks in a run", "A\n\n" + longBlanks + "\nB", "A\n\n" + longBlanks + "\n" + m + "\nB"},
      {"long blanks before content: the mark's line where they were cut", "A\n\n" + longBlanks + "B",
       "A\n\n" + longBlanks.substr(0, ParagraphMarker::kHeldAtMost) + "\n" + m + "\n" +
           longBlanks.substr(ParagraphMarker::kHeldAtMost) + "B"},
  };
  for (const Case& c : longCases) {
    for (const std::size_t chunk : {std::size_t{1000}, c.text.size()}) {
      std::string out;
      ParagraphMarker marker([&](std::string_view piece) { out += piece; });
      for (std::size_t at = 0; at < c.text.size(); at += chunk) marker.Feed(std::string_view(c.text).substr(at, chunk));
      marker.Finish();
      EXPECT_TRUE(out == c.marked) << c.what << ", chunks of " << chunk;
    }
  }
}

// The tagger's input with paragraph marks, from a source in its encoding and from one
// that is converted: the mark is ASCII, the same in ANSI and UTF-8.
TEST(ParagraphMarker, TaggerInputOfEveryEncoding) {
  const std::string m(kParagraphMark);
  const std::string utf8 = "Die Katze schl\xC3\xA4" "ft.\r\n\r\n\r\nDer Hund bellt.\r\n";
  test::TempFolder folder;
  const fs::path file = folder / "source.txt";
  for (const TextEncoding source : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf16LE}) {
    std::size_t lost = 0;
    WriteBytes(file, (source == TextEncoding::Utf16LE ? std::string(ByteOrderMark(source)) : std::string()) +
                         TextFromUtf8(utf8, source, lost));
    const SourceScan scan = ScanSource(file, EncodingChoice::kAuto);
    for (const TextEncoding tagger : {TextEncoding::Ansi, TextEncoding::Utf8}) {
      std::string input, plain;
      std::size_t malformed = 0;
      FeedTaggerInput(file, scan, tagger, [&](std::string_view piece) { input += piece; }, lost, malformed, true);
      FeedTaggerInput(file, scan, tagger, [&](std::string_view piece) { plain += piece; }, lost, malformed);
      EXPECT_EQ(input, TextFromUtf8("Die Katze schl\xC3\xA4" "ft.\r\n" + m + "\r\nDer Hund bellt.\r\n", tagger, lost))
          << EncodingName(source) << " to " << EncodingName(tagger);
      EXPECT_EQ(plain, TextFromUtf8(utf8, tagger, lost)) << EncodingName(source) << " to " << EncodingName(tagger);
    }
  }
}

// One text in every encoding and line ending, through a tagger of either encoding: the
// same tags and lemmas, texts in their source's encoding with the same characters, no
// invalid UTF-8, and every character an encoding could not hold counted.
TEST_F(CorpusRunTest, EveryEncodingGivesTheSameListsAndTexts) {
  const std::string text =  // ä ö ü ß „“ «» — € and "←", which Windows-1252 cannot hold
      "F\xC3\xBCr \xE2\x80\x9E" "Anna\xE2\x80\x9C \xE2\x80\x93 \xC2\xAB" "sch\xC3\xB6n\xC2\xBB "
      "\xE2\x80\x94 5 \xE2\x82\xAC f\xC3\xBCr \xC3\xA4hnliche \xC3\x96le, s\xC3\xBC\xC3\x9F.\n"
      "Die Katzen schliefen \xE2\x86\x90 unter alten Weiden.\n";
  struct Variant {
    std::string name;
    TextForm form;
    TextForm textForm;  // of the recombined text
  };
  // The first (UTF-8 through the UTF-8 tagger) is the reference for the others. UTF-16
  // without a mark is told by its zero bytes, and its text written with one.
  const Variant variants[] = {
      {"utf8", {TextEncoding::Utf8, false}, {TextEncoding::Utf8, false}},
      {"utf8mark", {TextEncoding::Utf8, true}, {TextEncoding::Utf8, true}},
      {"utf16", {TextEncoding::Utf16LE, true}, {TextEncoding::Utf16LE, true}},
      {"utf16le-nomark", {TextEncoding::Utf16LE, false}, {TextEncoding::Utf16LE, true}},
      {"utf16be-nomark", {TextEncoding::Utf16BE, false}, {TextEncoding::Utf16BE, true}},
      {"utf32le", {TextEncoding::Utf32LE, true}, {TextEncoding::Utf32LE, true}},
      {"utf32be", {TextEncoding::Utf32BE, true}, {TextEncoding::Utf32BE, true}},
      {"ansi", {TextEncoding::Ansi, false}, {TextEncoding::Ansi, false}}};
  fs::remove_all(folder_ / "source");
  fs::create_directories(folder_ / "source");
  inputs_.files.clear();
  for (const Variant& v : variants) {
    for (const char* ending : {"lf", "crlf"}) {
      std::string lines = text;
      if (std::string(ending) == "crlf") lines = ReplaceAllText(lines, "\n", "\r\n");
      std::size_t lost = 0;
      const std::string name = v.name + "-" + ending + ".txt";
      WriteBytes(folder_ / "source" / name,
                 std::string(v.form.mark ? ByteOrderMark(v.form.encoding) : "") + TextFromUtf8(lines, v.form.encoding, lost));
      inputs_.files.push_back(name);
    }
  }
  inputs_.templatePath = LEXMORA_TEMPLATE;
  inputs_.mode = RunMode::kRecombining;
  // What the ANSI source could hold: "←" became "?" when it was written.
  auto asAnsiHolds = [](std::string utf8) { return ReplaceAllText(utf8, "\xE2\x86\x90", "?"); };
  // A "?" is another token than "←" and may get another tag: lists agree but there.
  auto withoutLostLine = [&](std::string list) {
    list = asAnsiHolds(list);
    const std::size_t at = list.find("\n?\t");
    return at == std::string::npos ? list : list.erase(at + 1, list.find('\n', at + 1) - at);
  };
  std::string firstList;  // of the UTF-8 tagger, the reference
  std::string firstText;
  for (const char* tagger : {LEXMORA_DEMO_UTF8_TAGGER, LEXMORA_DEMO_TAGGER}) {
    const bool utf8Tagger = std::string(tagger) == LEXMORA_DEMO_UTF8_TAGGER;
    inputs_.taggerPath = tagger;
    const CorpusRunOutcome outcome = Run();
    ASSERT_EQ(outcome.filesTagged, static_cast<int>(inputs_.files.size())) << tagger;
    EXPECT_EQ(outcome.taggerEncoding, utf8Tagger ? TextEncoding::Utf8 : TextEncoding::Ansi);
    // An ANSI tagger cannot hold "←" of the non-ANSI variants, and says so.
    EXPECT_EQ(outcome.losses.size(), utf8Tagger ? 0u : inputs_.files.size() - 2) << tagger;
    for (std::size_t i = 0; i < inputs_.files.size(); ++i) {
      const std::string& name = inputs_.files[i];
      const Variant& variant = variants[i / 2];
      const bool ansiSource = name.starts_with("ansi");
      const std::string listBytes = ReadBytes(PathFromUtf8(outcome.listFolder) / name);
      if (utf8Tagger) {
        EXPECT_TRUE(IsValidUtf8(listBytes)) << name;
      }
      std::string list = Utf8FromText(listBytes, outcome.taggerEncoding);
      if (firstList.empty()) firstList = list;
      if (ansiSource || !utf8Tagger) {
        EXPECT_EQ(withoutLostLine(list), withoutLostLine(firstList)) << tagger << " " << name;
      } else {
        EXPECT_EQ(list, firstList) << tagger << " " << name;
      }

      const std::string textBytes = ReadBytes(PathFromUtf8(outcome.textFolder) / ("tf_" + name));
      const TextForm form = FormOf(textBytes);
      EXPECT_EQ(form, variant.textForm) << name;
      if (form.encoding == TextEncoding::Utf8) {
        EXPECT_TRUE(IsValidUtf8(textBytes)) << name;
      }
      const std::string recombined =
          Utf8FromText(std::string_view(textBytes).substr(DetectEncoding(textBytes).markLength), form.encoding);
      if (firstText.empty()) firstText = recombined;
      EXPECT_EQ(recombined, ansiSource || !utf8Tagger ? asAnsiHolds(firstText) : firstText) << tagger << " " << name;
    }
  }
  EXPECT_NE(firstText.find("f\xC3\xBCr \xE2\x80\x9E Anna"), std::string::npos) << firstText;
  EXPECT_NE(firstText.find("Weide\xC2\xB5Weiden"), std::string::npos) << firstText;
}

// Bytes of a source that form no character are told once as lost, whatever the tagger's
// encoding; a text whose zero bytes tell no encoding fails by its name.
TEST_F(CorpusRunTest, MalformedTextsAreCountedAndUntellableOnesFail) {
  const auto as = [](std::string_view utf8, TextEncoding encoding) {
    std::size_t lost = 0;
    return TextFromUtf8(utf8, encoding, lost);
  };
  struct Case {
    std::string name;
    std::string bytes;
    TextEncoding encoding;  // of the text written
    std::string text;       // "@" where the lost character is; empty: the file fails
  };
  const Case cases[] = {
      {"odd.txt", as("Die Katze schl\xC3\xA4" "ft.\n", TextEncoding::Utf16LE) + "x", TextEncoding::Utf16LE,
       " die Katze schlafen . @"},
      {"lone.txt",
       "\xFE\xFF" + as("Die Katze ", TextEncoding::Utf16BE) + "\xD8\x3D" + as(" schl\xC3\xA4" "ft.\n", TextEncoding::Utf16BE),
       TextEncoding::Utf16BE, " die Katze @ schlafen ."},
      {"utf32-nomark.txt", as("Die Katze schl\xC3\xA4" "ft.\n", TextEncoding::Utf32LE), TextEncoding::Ansi, ""},
  };
  fs::remove_all(folder_ / "source");
  fs::create_directories(folder_ / "source");
  inputs_.files.clear();
  for (const Case& c : cases) {
    WriteBytes(folder_ / "source" / c.name, c.bytes);
    inputs_.files.push_back(c.name);
  }
  inputs_.mode = RunMode::kRecombining;
  for (const test::DemoInstallation& installation : test::kDemoInstallations) {
    const char* tagger = installation.name;
    inputs_.taggerPath = installation.tagger;
    inputs_.templatePath = installation.batchTemplate;
    const CorpusRunOutcome outcome = Run();
    std::vector<std::string> lossFiles;
    for (const CharacterLoss& loss : outcome.losses) {
      lossFiles.push_back(loss.file);
      EXPECT_TRUE(loss.malformed) << tagger << " " << loss.file;
      EXPECT_EQ(loss.count, 1u) << tagger << " " << loss.file;
    }
    EXPECT_EQ(lossFiles, (Lines{"odd.txt", "lone.txt"})) << tagger;
    ASSERT_EQ(outcome.failures.size(), 1u) << tagger;
    EXPECT_EQ(outcome.failures[0].file, "utf32-nomark.txt");
    EXPECT_NE(outcome.failures[0].reason.find("cannot be told"), std::string::npos) << outcome.failures[0].reason;
    // U+FFFD reaches a UTF-8 tagger; an ANSI tagger gets "?".
    const std::string lost = installation.utf8 ? "\xEF\xBF\xBD" : "?";
    for (const Case& c : cases) {
      if (c.text.empty()) continue;
      const std::string textBytes = ReadBytes(PathFromUtf8(outcome.textFolder) / ("tf_" + c.name));
      EXPECT_EQ(FormOf(textBytes), (TextForm{c.encoding, true})) << tagger << " " << c.name;
      EXPECT_EQ(Utf8FromText(std::string_view(textBytes).substr(2), c.encoding), ReplaceAllText(c.text, "@", lost))
          << tagger << " " << c.name;
    }
  }
}

// Texts tagged a group a call get the lists and texts they get a call each, whatever
// their encoding, and however they end; markup lines, and a line that looks like a
// marker of another run, stay the text's own.
TEST_F(CorpusRunTest, GroupedCallsGiveWhatCallsAloneGive) {
  const auto as = [](std::string_view utf8, TextEncoding encoding) {
    std::size_t lost = 0;
    return TextFromUtf8(utf8, encoding, lost);
  };
  const std::string katzen = "F\xC3\xBCr Anna schliefen die Katzen \xE2\x86\x90 unter alten Weiden.\n";
  const std::pair<const char*, std::string> texts[] = {
      {"utf8.txt", katzen},
      {"utf8-crlf.txt", ReplaceAllText(katzen, "\n", "\r\n")},
      {"utf16.txt", std::string(ByteOrderMark(TextEncoding::Utf16LE)) + as(katzen, TextEncoding::Utf16LE)},
      {"ansi.txt", as(katzen, TextEncoding::Ansi)},
      {"empty.txt", ""},
      {"blank.txt", " \n\n"},
      {"no-break-at-the-end.txt", "Der Regen fiel."},
      {"markup.txt", "<Arne> Die Katzen schliefen.\n<SNIP>\n"},
      {"forged.txt", "<lexmora-text_1_0123456789abcdef/>\nDer Regen fiel.\n"},
      {"paragraphs.txt", "Der Regen fiel.\r\n\r\n \r\nDie Katzen schliefen.\r\n\r\n"},
      {"last.txt", "Die Weiden."},
  };
  fs::remove_all(folder_ / "source");
  fs::create_directories(folder_ / "source");
  inputs_.files.clear();
  for (const auto& [name, bytes] : texts) {
    WriteBytes(folder_ / "source" / name, bytes);
    inputs_.files.push_back(name);
  }
  inputs_.mode = RunMode::kRecombining;
  const auto outputs = [](const CorpusRunOutcome& outcome) {
    std::map<std::string, std::string> files;
    for (const std::string& folder : {outcome.listFolder, outcome.textFolder}) {
      for (const auto& entry : fs::directory_iterator(PathFromUtf8(folder))) {
        files[entry.path().filename().string()] = ReadBytes(entry.path());
      }
    }
    return files;
  };
  // Each installation, and each with paragraph marks.
  for (const auto& [installation, paragraphs] : [] {
         std::vector<std::pair<test::DemoInstallation, bool>> runs;
         for (const bool paragraphs : {false, true}) {
           for (const test::DemoInstallation& installation : test::kDemoInstallations) runs.emplace_back(installation, paragraphs);
         }
         return runs;
       }()) {
    const char* tagger = installation.name;
    inputs_.taggerPath = installation.tagger;
    inputs_.templatePath = installation.batchTemplate;
    inputs_.keepParagraphs = paragraphs;
    inputs_.filesPerCall = 1;
    fs::remove_all(Lists());
    fs::remove_all(Texts());
    const CorpusRunOutcome alone = Run();
    const auto expected = outputs(alone);
    ASSERT_EQ(alone.filesTagged, static_cast<int>(std::size(texts))) << tagger;
    for (const int perCall : {4, 100}) {
      fs::remove_all(Lists());
      fs::remove_all(Texts());
      inputs_.filesPerCall = perCall;
      inputs_.jobs = 2;
      const CorpusRunOutcome grouped = Run();
      EXPECT_EQ(grouped.filesTagged, alone.filesTagged) << tagger << " " << perCall;
      EXPECT_EQ(outputs(grouped), expected) << tagger << " " << perCall;
      ASSERT_EQ(grouped.losses.size(), alone.losses.size()) << tagger << " " << perCall;
      for (std::size_t i = 0; i < alone.losses.size(); ++i) {
        EXPECT_EQ(grouped.losses[i].file, alone.losses[i].file);
        EXPECT_EQ(grouped.losses[i].count, alone.losses[i].count);
      }
    }
    EXPECT_TRUE(host_.Lines("groups given up").empty());
    EXPECT_NE(expected.at("markup.txt").find("<SNIP>"), std::string::npos);
    EXPECT_NE(expected.at("forged.txt").find("<lexmora-text_1_0123456789abcdef/>"), std::string::npos);
    EXPECT_EQ(expected.at("tf_paragraphs.txt").find('\n') != std::string::npos, paragraphs) << tagger;
  }
}

// The run makes the calls its plan says: with two jobs, one call for each job, not calls
// of 4, 2, 1 and 1 texts that pay start-up after start-up; a failed group, a few more.
TEST_F(CorpusRunTest, CallsAreAsFewAsKeepEveryJobBusy) {
  struct Case {
    int perCall;
    int jobs;
    int calls;  // of 8 files
  };
  const Case cases[] = {{8, 2, 2}, {0 /* auto */, 2, 2}, {8, 1, 1}, {3, 2, 4}, {1, 2, 8}};
  for (const char* name : {"d.txt", "e.txt", "f.txt", "g.txt", "h.txt"}) {
    WriteBytes(folder_ / "source" / name, std::string(name, 1) + "\tNN\tX\n");
    inputs_.files.push_back(name);
  }
  const std::string calls = Utf8Path(folder_ / "TT" / "calls");
  WriteBytes(folder_ / "template.cfg", "echo call >> \"" + calls + "\"\ncat %1 > %2\n");
  for (const Case& c : cases) {
    fs::remove_all(Lists());
    fs::remove(calls);
    inputs_.filesPerCall = c.perCall;
    inputs_.jobs = c.jobs;
    EXPECT_EQ(Run().filesTagged, 8);
    EXPECT_EQ(std::ranges::count(ReadBytes(calls), '\n'), c.calls) << c.perCall << " a call, " << c.jobs << " jobs";
  }
  // A group that fails for one text is tried again in halves: [a-h] [a-d] [a b] a b
  // [c d] [e-h], not [a-h] and each of its 8 texts alone.
  WriteBytes(folder_ / "template.cfg", "echo call >> \"" + calls +
                                           "\"\nif grep -q '^b' %1; then exit 3; else cat %1 > %2; fi\n");
  fs::remove_all(Lists());
  fs::remove(calls);
  inputs_.filesPerCall = 8;
  inputs_.jobs = 1;
  const CorpusRunOutcome outcome = Run();
  EXPECT_EQ(outcome.filesTagged, 7);
  ASSERT_EQ(outcome.failures.size(), 1u);
  EXPECT_EQ(outcome.failures[0].file, "b.txt");
  EXPECT_EQ(std::ranges::count(ReadBytes(calls), '\n'), 7);
}

// A group whose output cannot be cut at its markers is tagged again a text a call, so
// the lists and failures are those of calls alone; a tagger that tags the markers is
// told of once, and the run goes on a text a call.
TEST_F(CorpusRunTest, AGroupThatCannotBeCutIsTaggedAgainAlone) {
  struct Case {
    const char* what;
    std::string tagger;  // the template's line that tags %1 into %2
    int calls;           // of a run of 3 files a call, 4 files
    bool givenUp = false;
  };
  // Calls of up to 3 files: [a b] [c d] (groups alike), or each alone after a failed
  // group; after a tagger that tags the markers, the second group's too.
  const Case cases[] = {
      {"passes the markers", "cat %1 > %2", 2},
      {"tags the markers", "sed 's/$/\tNN/' %1 > %2", 5, true},
      {"drops the second marker", "grep -v '^<lexmora-text_2_' %1 > %2", 6},
      {"fails for one text", "if grep -q '^b' %1; then echo kaputt >&2; exit 3; else cat %1 > %2; fi", 4},
      {"writes before the first marker", "(echo header; cat %1) > %2", 6},
      {"puts the markers first (empty lists)", "sort %1 > %2", 6},
      {"runs past the time limit of the group", "sleep $(( $(grep -c '^<lexmora' %1) * 2 )); cat %1 > %2", 6},
  };
  WriteBytes(folder_ / "source" / "d.txt", "d\tNN\tD\n");
  inputs_.files.push_back("d.txt");
  inputs_.timeLimit = std::chrono::seconds(1);
  const std::string calls = Utf8Path(folder_ / "TT" / "calls");
  for (const Case& c : cases) {
    WriteBytes(folder_ / "template.cfg", "echo call >> \"" + calls + "\"\n" + c.tagger + "\n");
    std::map<int, std::map<std::string, std::string>> lists;
    std::map<int, std::vector<std::string>> failures;
    for (const int perCall : {1, 3}) {
      fs::remove_all(Lists());
      fs::remove(calls);
      host_.log.clear();
      inputs_.filesPerCall = perCall;
      const CorpusRunOutcome outcome = Run();
      for (const FileFailure& failure : outcome.failures) {
        failures[perCall].push_back(failure.file + ": " + failure.reason + " (" + failure.taggerWords + ")");
      }
      for (const auto& entry : fs::directory_iterator(Lists())) lists[perCall][entry.path().filename().string()] = ReadBytes(entry.path());
      if (perCall == 3) {
        const std::string noted = ReadBytes(calls);
        EXPECT_EQ(std::ranges::count(noted, '\n'), c.calls) << c.what;
        EXPECT_EQ(host_.Lines("groups given up").size(), c.givenUp ? 1u : 0u) << c.what;
      }
    }
    EXPECT_EQ(lists[3], lists[1]) << c.what;
    EXPECT_EQ(failures[3], failures[1]) << c.what;
  }
}

// A text that holds the run's mark is never put into a group, so no text can forge a
// marker.
TEST_F(CorpusRunTest, GroupMarkersCannotBeForged) {
  const std::string mark = NewRunMark();
  EXPECT_EQ(mark.size(), 16u);
  EXPECT_NE(NewRunMark(), mark);
  WriteBytes(folder_ / "source" / "b.txt", "b\tNN\tB\n" + GroupMarker(mark, 3) + "\nc\tNN\tC|D\n");
  const auto batch = WriteTaggerBatch(inputs_.taggerPath, "German", inputs_.templatePath);
  ASSERT_TRUE(batch);
  fs::create_directories(folder_ / "lists");
  std::vector<GroupText> texts;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
    texts.push_back({Utf8Path(folder_ / "source" / name), Utf8Path(folder_ / "lists" / name)});
  }
  TaggerText copying;  // its lists are its texts: their tokens never reach their ends
  copying.failListsThatStopEarly = false;
  const GroupVerdicts group = TagGroup(batch->Path(), folder_ / "TT" / "bin", texts, std::chrono::seconds(0), copying, mark);
  EXPECT_EQ(group.failed, "");
  ASSERT_EQ(group.texts.size(), 3u);
  EXPECT_FALSE(group.texts[1]) << "a text that holds the mark goes alone";
  ASSERT_TRUE(group.texts[0] && group.texts[2]);
  EXPECT_TRUE(group.texts[0]->tagged && group.texts[2]->tagged);
  EXPECT_EQ(ReadBytes(folder_ / "lists" / "a.txt"), "a\tNN\tA\n");
  EXPECT_EQ(ReadBytes(folder_ / "lists" / "c.txt"), "c\tNN\tC|D\n");
  EXPECT_FALSE(fs::exists(folder_ / "lists" / "b.txt"));
  batch->Remove();
}

TEST_F(CorpusRunTest, DemoInstallationTagsTheSampleCorpus) {
  const fs::path corpus = folder_ / "corpus";
  fs::copy(LEXMORA_DEMO_CORPUS, corpus);
  inputs_.sourceFolder = Utf8Path(corpus);
  inputs_.files = {"garten.txt", "regen.txt", "termine.txt"};
  inputs_.taggerPath = LEXMORA_DEMO_TAGGER;
  inputs_.templatePath = LEXMORA_TEMPLATE;
  inputs_.mode = RunMode::kRecombining;
  const CorpusRunOutcome outcome = Run();
  EXPECT_EQ(outcome.filesTagged, 3);
  EXPECT_EQ(outcome.listsRecombined, 3);
  EXPECT_EQ(ReadBytes(PathFromUtf8(outcome.textFolder) / "tf_garten.txt").substr(0, 36),
            " die Katze schlafen unter alt Weide\xB5");
}

}  // namespace
}  // namespace lexmora
