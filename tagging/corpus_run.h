#pragma once
// The corpus run: Task 1 tags every source text through the tagger batch, Task 2 turns
// every tagged list into one line of running text. Driven by the window's "Tag and
// recombine corpus" and by lexmora-cli run; reports through a CorpusRunHost.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corpus_run_host.h"
#include "format_outputs.h"
#include "installation_check.h"
#include "profiles/tag_row.h"
#include "transfer/transfer_tagged_list.h"

namespace lexmora {

enum class RunMode { kTaggingOnly, kRecombining };

// Everything a run reads, taken once when it starts: a control changed during the run
// changes nothing of it.
struct CorpusRunInputs {
  std::string sourceFolder;        // Label9
  std::vector<std::string> files;  // the file list: bare names of *.txt files
  std::string targetFolder;        // Label16
  std::string taggerPath;          // Edit1
  std::string language = "German";
  RunMode mode = RunMode::kTaggingOnly;
  bool listsInSubfolder = true;    // CheckBox1
  // CheckBox3: the window deletes the dated list folder at every end of a recombining
  // run. The command line deletes only what a complete run no longer needs: the lists of
  // its files, after a run that tagged and recombined every one, never after a cancel
  // or a failure; the folder stays with the run's manifest.
  enum class ListDeletion { kNever, kAtEveryEnd, kAfterACompleteRun } deleteLists = ListDeletion::kNever;
  std::vector<TagRow> rows;        // ListView1
  TransferOptions options;         // CheckBox2, CheckBox4, CheckBox5
  // The sources' paragraph breaks kept: the tagger reads a mark where a source has empty
  // lines between lines with content (TaggerText::paragraphMarks), and the texts break
  // there (TransferOptions::keepParagraphs, whatever options says). The window: never.
  bool keepParagraphs = false;
  // TaggerText::failListsThatStopEarly: a list that stops before its text does fails.
  bool failListsThatStopEarly = true;
  std::filesystem::path templatePath;
  int jobs = 1;                    // tagger processes at once
  // Texts tagged in one call of the tagger at most (TagGroup), so that a corpus of small
  // texts pays the tagger's start-up once a group; the groups as PlanGroups makes them.
  // 1: a call a text, the window's way unless grouping is chosen; kFilesPerCallAuto (0):
  // no bound but the bytes, and a text a call when the start-up turns out cheap.
  int filesPerCall = 1;
  std::chrono::seconds timeLimit{0};  // a file whose tagger runs longer fails; 0: no limit
  // The encoding of sources without a mark, and the one the tagger expects (auto: from
  // its parameter file's bytes).
  EncodingChoice sourceEncoding = EncodingChoice::kAuto;
  EncodingChoice taggerEncoding = EncodingChoice::kAuto;
  // Where the batch finds Perl (FindBatchPerl): the system's places unless given.
  std::optional<PerlPlaces> perlPlaces;
  // Which dated folders a run takes. The window shares the day's folders unless a live
  // run holds them (then "_2", "_3" ...); a plain command-line run takes new ones each
  // time ("tagged_cl_2026-12-15_2"); a stamped or resumed run takes exactly the stamp's,
  // and is refused while another live run of the same claim holds them.
  enum class DatedFolders { kSharedForTheDay, kNewForEachRun, kExactlyTheStamped } datedFolders =
      DatedFolders::kSharedForTheDay;
  // Where the dated folders are made: the source folder (the window), or for the
  // command line the target folder, so that the source folder is only read.
  bool datedFoldersInTarget = false;
  // A run cancelled in Task 1 leaves its batch for the next (the window's way); the
  // command line removes it at every end.
  bool keepBatchAfterCancel = true;
  // The dated folders' name after "tagged_cl_" and "tagged_plaintext_": the host's date
  // (CorpusRunHost::ShortDate) when empty. Runs that share a stamp share its folders (their files must be
  // disjoint); each holds them under a claim of its own name.
  std::string stamp;
  std::string claimName = ".lexmora-run";
  // Files the host writes besides the lists and texts (the run's manifest): names in the
  // list folder, and full paths. Refused with the outputs when one is a source text.
  std::vector<std::string> recordNamesBesideLists;
  std::vector<std::string> recordFiles;
  // Files whose lists an earlier run into the same folders made and that still stand:
  // not tagged again, and recombined again unless their text stands too.
  std::set<std::string> alreadyTagged;
  std::set<std::string> textsStanding;
  // Files an earlier run into the same folders tagged whose sources are gone since:
  // their lists and texts are removed, so the folders hold what the sources make.
  std::vector<std::string> sourcesGone;
  // What recombining writes of each list: the text (the window's only output), and files
  // in the corpus formats, each kind in a dated folder of its own (tagged_vrt_DATE ...).
  std::vector<OutputFormat> formats = {OutputFormat::kText};
  bool lemmaSets = false;  // vertical text: alternative lemmas as feature sets
  // Metadata of the texts, by source name below SOURCE: columns in the table's order.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> metadata;
  // The command line's ways. Each list is recombined as soon as it is tagged, so a
  // stopped run leaves the texts of the lists it finished (the window recombines in a
  // task of its own after tagging).
  bool recombineAsListsCome = false;
  // Before the first file, the installation files the template names (the parameter
  // file, the tokenizer, its abbreviations) must be there, else the run stops at once.
  bool checkInstallationFirst = false;
  // A list most of whose tokens carry tags the table does not have is recombined all the
  // same; without this, its file fails (RefuseTagsNotTheTables) and nothing is written of it.
  bool allowUnknownTags = false;
  // A run whose first this many files all fail for the same reason stops (0: never):
  // an installation that fails every file is told once, not once a file.
  int stopAfterSameFailures = 0;
};

// What a run did, for the hosts' end messages and the command line's exit code.
struct CorpusRunOutcome {
  enum class End { kCheckFailed, kDeclined, kDone, kCancelled, kFailed } end = End::kCheckFailed;
  RunTask lastTask = RunTask::kTagging;  // the task it ended in
  int filesTagged = 0;
  int listsRecombined = 0;
  std::vector<FileFailure> failures;  // in the order they happened, both tasks
  std::vector<CharacterLoss> losses;  // characters an encoding could not hold, by file
  std::vector<UnknownTags> tagsLeftOut;  // of the lists recombined, by file
  TextEncoding taggerEncoding = TextEncoding::Ansi;
  bool taggerEncodingFound = false;   // decided from the parameter file, not given
  std::string listFolder;             // where the tagged lists are
  std::string textFolder;             // where the texts are (recombining mode, texts written)
  std::map<OutputFormat, std::string> formatFolders;  // where each corpus format's files are
  bool listsDeleted = false;          // the list folder was deleted at the end
  std::string error;                  // kFailed: the run's own error, as the window words it
  std::string errorInEnglish;         // and as the command line does (Error::English)
  bool refused = false;               // kFailed before any file was tagged: its folders are in
                                      // use by another run, or would put outputs among the sources
  bool endedNow = false;              // kCancelled by a request to end now: taggers were ended
  std::vector<std::string> filesStopped;  // whose taggers the request ended: not tagged
};

inline constexpr const char* kRunCaption = "Tag and recombine corpus";
inline constexpr const char* kMissingOutputMessage =
    "Achtung! Ein Fehler ist aufgetreten! Bitte prüfen Sie alle Einstellungen und "
    "Arbeitsvorraussetzungen (Ist Perl installiert?)";

CorpusRunOutcome RunCorpus(const CorpusRunInputs& inputs, CorpusRunHost& host);

}  // namespace lexmora
