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

// What stands where the batch template names a file of the installation.
struct NamedInstallationFile {
  std::string path;  // as the template names it, with the installation folder put in (UTF-8)
  std::filesystem::file_type type = std::filesystem::file_type::not_found;  // regular: there
  std::string reason;  // why it could not be looked at (type none), in the system's words
  // A regular file this user may not read, or (the tagger) may not run: what is denied.
  std::string denied;
  bool Usable() const { return type == std::filesystem::file_type::regular && denied.empty(); }
};

// The installation's files that the template names (InstallationFilesNamed), each with
// what stands there (links followed). This is the one place that decides whether such a
// file is there, for the check, the run's first check and the refusal of irregular
// files alike. Throws as ReadBatchTemplate does.
std::vector<NamedInstallationFile> InspectInstallationFiles(const std::string& taggerPath,
                                                            const std::filesystem::path& templatePath);

// "/x/cmd/tokenize.pl is missing", "/x/lib/german.par is a FIFO, not a regular file",
// "/x/lib/german.par is there, but this user may not read it".
std::string NotUsableText(const NamedInstallationFile& file);

// Where the template's tokenizer is missing and the other kind of release's is there
// instead (cmd/utf8-tokenize.perl of a current UTF-8 release for cmd/tokenize.pl, or the
// reverse for an older release): that file, and the template's line that names the missing
// one, rewritten to name it (UTF-8). Nothing otherwise.
struct ReleaseHint {
  std::string present;  // the release's tokenizer that is there
  std::string line;     // the template line the release needs
  bool current = true;  // a current UTF-8 release; else an older one
};
std::optional<ReleaseHint> HintForRelease(const std::vector<NamedInstallationFile>& files,
                                          const std::filesystem::path& templatePath);
// The template that comes for such a release: kUtf8TemplateName or kTemplateName.
std::string TemplateForRelease(const ReleaseHint& hint);
// The advice for such a release, the same wherever it is given: its own template, or the line.
std::string ReleaseAdvice(const ReleaseHint& hint);

// What the check tells, in the order it may tell it.
enum class CheckFinding {
  kNoTagger,            // error: the tagger path names no file
  kNoParameterFile,     // error: of the files the template names, only lib/german.par is not there
  kNoTokenizer,         // error: of the files the template names, only cmd/tokenize.pl is not there
  kFilesNotUsable,      // error: other or several files the template names are not there or no files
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
  std::string templateFile;   // the batch template whose files were checked
  std::vector<NamedInstallationFile> notUsable;  // the template's files that are not there or no files
  std::optional<ReleaseHint> release;            // what the release needs, where it is the other kind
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
// that the template names (the tokenizer, its abbreviations, the tagger, the parameter
// file) that is there but is no regular file: a tagger would wait for ever on a FIFO,
// read a device without end or fail on a folder, file after file. Missing files pass, as
// each file's failure tells of them, and so does a template that cannot be read, which
// writing the batch reports.
void RefuseIrregularInstallationFiles(const std::string& taggerPath, const std::filesystem::path& templatePath);

// Why no file could be tagged with this installation, or "": a message naming every
// installation file that the template names and that is missing or no regular file
// (InspectInstallationFiles), with the template line a current UTF-8 release needs where
// the installation is one, or why the template cannot be read.
std::string MissingInstallationFile(const std::string& taggerPath, const std::filesystem::path& templatePath);

// Returns whether the check ended with good news (an information box). The files the
// template names are checked (for the language "German", the one the template is for):
// the parameter file or the tokenizer alone not there gives its own finding, anything
// else kFilesNotUsable with every such file. A template that cannot be read throws its
// error. Perl counts as there when the batch finds it (FindBatchPerl), else when the
// search of the drives finds an executable file of its name.
bool CheckInstallation(const std::string& taggerPath, const std::string& language,
                       const std::filesystem::path& templatePath, const PerlPlaces& places,
                       InstallationCheckHost& host);

}  // namespace lexmora
