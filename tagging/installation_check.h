#pragma once
// The check of the tagger installation: the tagger, its German parameter file, its
// tokenizer and a Perl interpreter, with a search of the fixed drives for Perl. It only
// reports; it runs nothing and stores nothing.
#include <string>
#include <vector>

#include "profiles/message_boxes.h"

namespace lexmora {

class InstallationCheckHost : public MessageBoxes {
 public:
  // Told each folder of the drive search; returning false cancels the search.
  virtual bool SearchingFolder(const std::string& folder) = 0;
};

// The system's places the check looks at; tests give their own.
struct PerlPlaces {
  std::vector<std::string> usual;   // tried in order: where the batch finds Perl
  std::vector<std::string> drives;  // the fixed drives, searched in order
  std::string executable;           // "perl.exe" or "perl"
};
PerlPlaces SystemPerlPlaces();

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

// Returns whether the check ended with good news (an information box).
bool CheckInstallation(const std::string& taggerPath, const std::string& language, const PerlPlaces& places,
                       InstallationCheckHost& host);

}  // namespace lexmora
