#include "installation_check.h"

#include "paths.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/find_files.h"
#include "platform/process.h"
#include "tagger_batch.h"

namespace lexmora {
namespace {

std::string Joined(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& entry : list) text += entry + "\n";
  return text;
}

}  // namespace

PerlPlaces SystemPerlPlaces() {
  return {SearchPathFolders(), UsualPerlPlaces(), FixedDriveRoots(), PerlExecutableName()};
}

std::optional<BatchPerl> FindBatchPerl(const PerlPlaces& places) {
  for (const std::string& folder : places.path) {
    const std::string file = JoinPath(folder, places.executable);
    if (IsExecutableFile(PathFromUtf8(file))) return BatchPerl{file, true};
  }
  for (const std::string& file : places.usual) {
    if (IsExecutableFile(PathFromUtf8(file))) return BatchPerl{file, false};
  }
  return std::nullopt;
}

std::string PerlFolderForBatch(const PerlPlaces& places) {
  const std::optional<BatchPerl> perl = FindBatchPerl(places);
  if (!perl || perl->onPath) return {};
  return Utf8Path(PathFromUtf8(perl->file).parent_path());
}

std::string CheckRoot(const std::string& tagger) {
  // The last folder named exactly "bin", so that "binaries" or a "bin" higher up the
  // path does not count.
  const std::string taggerPath = NativePath(tagger);
  for (std::size_t end = taggerPath.size(); end >= 5; --end) {
    const std::size_t at = end - 5;  // separator, "bin", separator
    if (IsPathSeparator(taggerPath[at]) && taggerPath.compare(at + 1, 3, "bin") == 0 &&
        IsPathSeparator(taggerPath[at + 4])) {
      return taggerPath.substr(0, at);
    }
  }
  return {};
}

std::string ParameterFileOf(const std::string& taggerPath) {
  const char separator = PathSeparator();
  return CheckRoot(taggerPath) + separator + "lib" + separator + "german.par";
}

void RefuseIrregularInstallationFiles(const std::string& taggerPath) {
  const char separator = PathSeparator();
  const std::string root = CheckRoot(taggerPath);
  for (const std::string& file : {ParameterFileOf(taggerPath), root + separator + "cmd" + separator + "tokenize.pl",
                                  root + separator + "lib" + separator + "german-abbreviations"}) {
    try {
      OpenRegularFile(PathFromUtf8(file));
    } catch (const NotRegularFileError&) {
      throw;
    } catch (const Error&) {
    }
  }
}

std::string MissingInstallationFile(const std::string& taggerPath, const std::filesystem::path& templatePath) {
  try {
    for (const std::string& file : InstallationFilesNamed(taggerPath, templatePath)) {
      std::error_code ec;
      const auto status = std::filesystem::status(PathFromUtf8(file), ec);
      if (status.type() == std::filesystem::file_type::regular) continue;
      using Type = std::filesystem::file_type;
      const std::string what = status.type() == Type::not_found ? " is missing"
                               : status.type() == Type::directory ? " is a folder, not a file"
                               : status.type() == Type::fifo      ? " is a FIFO, not a regular file"
                                                                  : " is no regular file";
      return "The tagger installation is not whole: " + file + what + " (the batch template " +
             Utf8Path(templatePath) + " names it), so no file could be tagged.";
    }
  } catch (const Error& error) {
    return EnglishText(error);
  }
  return {};
}

// Perl by the name the system looks for: "perl.exe" on Windows, "perl" elsewhere.
std::string InstallationCheckHost::Words(CheckFinding finding, const CheckSubject& subject) {
  const std::string& perl = subject.perlName;
  switch (finding) {
    case CheckFinding::kNoTagger: return "TreeTagger path not found!";
    case CheckFinding::kNoParameterFile: return "german.par (Parameterfile) not found!";
    case CheckFinding::kNoTokenizer: return "Tokenize.pl (Perl-Script to tokenize files) not found!";
    case CheckFinding::kPerlFound: return perl + " exists. It should work.";
    case CheckFinding::kSearchDrives:
      return "Perl was not found in special folders. Maybe it could be installed in other "
             "folders. Continue searching in all other folders?";
    case CheckFinding::kSearchDeclined: return "\"" + perl + "\" was not found! Maybe you have to install Perl!";
    case CheckFinding::kSearchCancelled: return "The search for \"" + perl + "\" was cancelled.";
    case CheckFinding::kPerlFoundBySearch:
      return "\"" + perl + "\" was found! Everything seamed to be installed. Everything alright!";
    case CheckFinding::kPerlNotFound: return "\"" + perl + "\" not found! Please install Perl!";
  }
  return {};
}

bool CheckInstallation(const std::string& taggerPath, const std::string& language, const PerlPlaces& places,
                       InstallationCheckHost& host) {
  const char separator = PathSeparator();
  const std::string root = CheckRoot(taggerPath);
  CheckSubject subject{taggerPath, ParameterFileOf(taggerPath), root + separator + "cmd" + separator + "tokenize.pl",
                       places.executable, {}};
  if (!IsExistingFile(taggerPath)) {
    host.ShowError(host.Words(CheckFinding::kNoTagger, subject));
    return false;
  }
  if (language == kLanguage &&
      !IsExistingFile(subject.parameterFile)) {
    host.ShowError(host.Words(CheckFinding::kNoParameterFile, subject));
    return false;
  }
  if (!IsExistingFile(subject.tokenizer)) {
    host.ShowError(host.Words(CheckFinding::kNoTokenizer, subject));
    return false;
  }
  if (const std::optional<BatchPerl> perl = FindBatchPerl(places)) {
    subject.perl = perl->file;
    host.ShowInformation(host.Words(CheckFinding::kPerlFound, subject));
    return true;
  }
  if (host.AskQuestion(host.Words(CheckFinding::kSearchDrives, subject)) == BoxAnswer::kNo) {
    host.ShowError(host.Words(CheckFinding::kSearchDeclined, subject));
    return false;
  }
  // Each drive's search empties the found list first, so only the last drive counts.
  std::vector<std::string> found;
  bool cancelled = false;
  // A cancelled search found nothing, and says so.
  for (const std::string& drive : places.drives) {
    FindFiles(drive, places.executable, found, true, true, [&](const std::string& folder) {
      cancelled = cancelled || !host.SearchingFolder(folder);
      return !cancelled;
    }, FileKinds::kExecutables);
    if (cancelled) {
      host.ShowError(host.Words(CheckFinding::kSearchCancelled, subject));
      return false;
    }
    if (Joined(found).find(places.executable) != std::string::npos) break;
  }
  if (Joined(found).find(places.executable) != std::string::npos) {
    for (const std::string& file : found) {
      if (file.find(places.executable) == std::string::npos) continue;
      subject.perl = file;
      break;
    }
    host.ShowInformation(host.Words(CheckFinding::kPerlFoundBySearch, subject));
    return true;
  }
  host.ShowError(host.Words(CheckFinding::kPerlNotFound, subject));
  return false;
}

}  // namespace lexmora
