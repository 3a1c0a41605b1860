#pragma once
// The check of the tagger installation: the tagger, its German parameter file, its
// tokenizer and a Perl interpreter, with a search of the fixed drives for Perl. It only
// reports; it runs nothing and stores nothing.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "profiles/message_boxes.h"

namespace lexmora {

// The system's places the check and the batch look at for Perl; tests give their own.
struct PerlPlaces {
  std::vector<std::string> path;    // the PATH's folders, in order: the batch looks there first
  std::vector<std::string> usual;   // Perl's usual places outside the PATH (files), in order
  std::vector<std::string> drives;  // the fixed drives, searched in order
  std::string executable;           // "perl.exe" or "perl"
};

// What the check tells, in the order it may tell it.
enum class CheckFinding {
  kNoTagger,            // error: the tagger path names no file
  kNoParameterFile,     // error
  kNoTokenizer,         // error
  kPerlFound,           // information: where the batch finds it
  kSearchDrives,        // question: Perl is not at its usual places; search every drive?
  kSearchDeclined,      // error: no search, no Perl
  kSearchCancelled,     // error
  kPerlFoundBySearch,   // information
  kPerlNotFound,        // error: the search found none
};

// What a finding may name.
struct CheckSubject {
  std::string tagger;         // the tagger path checked ("" when none was given or saved)
  std::string parameterFile;
  std::string tokenizer;
  std::string perlName;       // the executable looked for: "perl.exe" or "perl"
  std::string perl;           // Perl's file, once found
};

class InstallationCheckHost : public MessageBoxes {
 public:
  // Told each folder of the drive search; returning false cancels the search.
  virtual bool SearchingFolder(const std::string& folder) = 0;
  // The words of a finding: the window's (which name Perl by the system's name for it)
  // unless the host words them its own way.
  virtual std::string Words(CheckFinding finding, const CheckSubject& subject);
};
PerlPlaces SystemPerlPlaces();

// Where the tagger batch finds Perl: the first folder of the PATH that holds an
// executable file of Perl's name (as the batch's command interpreter looks for it), else
// the first usual place that is an executable file, whose folder the batch then gets in
// front of its PATH (PerlFolderForBatch). Nothing when neither holds one.
struct BatchPerl {
  std::string file;
  bool onPath = false;
};
std::optional<BatchPerl> FindBatchPerl(const PerlPlaces& places);

// The folder to put in front of the batch's PATH, so that it finds Perl where
// FindBatchPerl found it: Perl's folder when Perl is at a usual place only; empty when
// it is on the PATH already, or nowhere.
std::string PerlFolderForBatch(const PerlPlaces& places);

// The part of the tagger path before its last folder named exactly "bin" (letter case
// counting), the installation folder; empty when there is none.
std::string CheckRoot(const std::string& taggerPath);

// The German parameter file of the installation: the check root's "lib/german.par".
std::string ParameterFileOf(const std::string& taggerPath);

// Throws NotRegularFileError, naming the file, for the first of the installation's files
// that a batch's programs read (the parameter file, the tokenizer and its abbreviations)
// that is there but is no regular file: a tagger would wait for ever on a FIFO, read a
// device without end or fail on a folder, file after file. Missing or unreadable files
// pass, as each file's failure tells of them.
void RefuseIrregularInstallationFiles(const std::string& taggerPath);

// Why no file could be tagged with this installation, or "": a message naming the first
// installation file that the template names (InstallationFilesNamed) and that is missing
// or no regular file, or why the template cannot be read.
std::string MissingInstallationFile(const std::string& taggerPath, const std::filesystem::path& templatePath);

// Returns whether the check ended with good news (an information box). Perl counts as
// there when the batch finds it (FindBatchPerl), else when the search of the drives
// finds an executable file of its name.
bool CheckInstallation(const std::string& taggerPath, const std::string& language, const PerlPlaces& places,
                       InstallationCheckHost& host);

}  // namespace lexmora
