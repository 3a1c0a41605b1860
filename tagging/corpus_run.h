#pragma once
// The corpus run: Task 1 tags every source text through the tagger batch, Task 2 turns
// every tagged list into one line of running text. Driven by the window's "Tag and
// recombine corpus" and by lexmora-cli run; reports through a CorpusRunHost.
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_run_host.h"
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
  bool deleteLists = false;        // CheckBox3
  std::vector<TagRow> rows;        // ListView1
  TransferOptions options;         // CheckBox2, CheckBox4, CheckBox5
  std::filesystem::path templatePath;
  int jobs = 1;                    // tagger processes at once
};

// What a run did, for the command line's summary and exit code.
struct CorpusRunOutcome {
  enum class End { kCheckFailed, kDeclined, kDone, kCancelled, kFailed } end = End::kCheckFailed;
  int filesTagged = 0;
  int listsRecombined = 0;
  std::vector<std::string> missingOutputs;  // source files whose tagged list is missing
  std::string listFolder;                   // where the tagged lists are
  std::string textFolder;                   // where the texts are (recombining mode)
};

inline constexpr const char* kRunCaption = "Tag and recombine corpus";
inline constexpr const char* kMissingOutputMessage =
    "Achtung! Ein Fehler ist aufgetreten! Bitte prüfen Sie alle Einstellungen und "
    "Arbeitsvorraussetzungen (Ist Perl installiert?)";

CorpusRunOutcome RunCorpus(const CorpusRunInputs& inputs, CorpusRunHost& host);

}  // namespace lexmora
