/*
 * Finds out whether the tagger, the files its batch template names and Perl are in place, and
 * words what is wrong. InspectInstallationFiles looks at each named file and records its type and
 * what this user may not do with it; the texts, the release hint and the refusals are all drawn
 * from that list. CheckInstallation leads the user through the steps in order: the tagger, the
 * template's files when the language is the template's, Perl in the known places, and last, if the
 * user agrees, a search of the drives. MissingInstallationFile gives its answer as text instead,
 * without a host and without looking for Perl.
 */
#include "installation_check.h"

#include <fstream>

#include "paths.h"
#include "platform/code_page.h"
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
  // The newline after each entry keeps a name searched for in the joined text from matching across
  // the end of one path and the start of the next.
  for (const std::string& entry : list) text += entry + "\n";
  return text;
}

// What stands where a file should: "a folder", "a FIFO", ...
std::string KindOf(std::filesystem::file_type type) {
  using Type = std::filesystem::file_type;
  switch (type) {
    case Type::directory: return "a folder";
    case Type::fifo: return "a FIFO";
    case Type::block:
    case Type::character: return "a device";
    case Type::socket: return "a socket";
    // The callers deal with regular, missing and unreadable files before they ask, so those do not
    // end up here.
    default: return "something other than a file";
  }
}

}  // namespace

PerlPlaces SystemPerlPlaces() {
  return {SearchPathFolders(), UsualPerlPlaces(), FixedDriveRoots(), PerlExecutableName()};
}

// The search path goes before the usual places, and the first executable file wins. Entries of the
// path are folders, to which the name is added; the usual places are whole file names already. The
// flag records which list the hit came from, and PerlFolderForBatch depends on it.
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

// The folder is given only for a Perl outside the search path: "/opt/perl/bin/perl" from the usual
// places gives "/opt/perl/bin". An empty result means either that the path has Perl already or
// that there is none, so a caller that must tell these apart has to ask FindBatchPerl.
std::string PerlFolderForBatch(const PerlPlaces& places) {
  const std::optional<BatchPerl> perl = FindBatchPerl(places);
  if (!perl || perl->onPath) return {};
  return Utf8Path(PathFromUtf8(perl->file).parent_path());
}

std::string CheckRoot(const std::string& tagger) {
  // The last folder named exactly "bin", so that "binaries" or a "bin" higher up the
  // path does not count.
  const std::string taggerPath = NativePath(tagger);
  // Going from the end finds the last such folder first: "/opt/bin/tt/bin/tree-tagger" gives
  // "/opt/bin/tt". The bound of 5 keeps the unsigned subtraction from wrapping, and a shorter path
  // skips the loop.
  for (std::size_t end = taggerPath.size(); end >= 5; --end) {
    const std::size_t at = end - 5;  // separator, "bin", separator
    if (IsPathSeparator(taggerPath[at]) && taggerPath.compare(at + 1, 3, "bin") == 0 &&
        IsPathSeparator(taggerPath[at + 4])) {
      return taggerPath.substr(0, at);
    }
  }
  // No "bin" folder between two separators: the root is empty.
  return {};
}

// The root comes without a closing separator, so one is added here: "/opt/tt/bin/tree-tagger"
// gives "/opt/tt/lib/german.par". With an empty root the result begins at "/lib".
std::string ParameterFileOf(const std::string& taggerPath) {
  const char separator = PathSeparator();
  return CheckRoot(taggerPath) + separator + "lib" + separator + "german.par";
}

// Gives one entry for each file named, usable or not, in the order of the names. The reason is
// filled only when the status could not be read, and the denial only for a regular file, so
// NotUsableText can choose its words by type.
std::vector<NamedInstallationFile> InspectInstallationFiles(const std::string& taggerPath,
                                                            const std::filesystem::path& templatePath) {
  std::vector<NamedInstallationFile> files;
  for (std::string& path : InstallationFilesNamed(taggerPath, templatePath)) {
    std::error_code ec;
    // Links are followed, so a link to a regular file counts as regular. With the error code a
    // missing file does not throw but has the type not_found, while none means that the look
    // itself failed.
    const std::filesystem::file_status status = std::filesystem::status(PathFromUtf8(path), ec);
    // The path is moved into the entry here, so the status has to be read before this line, and
    // later lines must use file.path.
    NamedInstallationFile file{std::move(path), status.type(), {}, {}};
    if (file.type == std::filesystem::file_type::none) file.reason = ec.message();
    // There is not enough: the batch runs as this user, who must be able to read each
    // file, and to run the tagger.
    if (file.type == std::filesystem::file_type::regular) {
      const std::filesystem::path named = PathFromUtf8(file.path);
      // Both paths are normalised, so that "bin/../bin/tree-tagger" is still known as the tagger.
      // Only the tagger must be executable; if it is, it goes on to the reading test like the
      // other files.
      if (named.lexically_normal() == PathFromUtf8(taggerPath).lexically_normal() && !IsExecutableFile(named)) {
        file.denied = "run it as a program";
      } else if (!std::ifstream(named, std::ios::binary)) {
        file.denied = "read it";
      }
    }
    files.push_back(std::move(file));
  }
  return files;
}

// Gives a clause without a full stop, since callers put several of them in one sentence or one to
// a line.
std::string NotUsableText(const NamedInstallationFile& file) {
  using Type = std::filesystem::file_type;
  switch (file.type) {
    case Type::regular:
      return file.path + (file.denied.empty() ? " is there" : " is there, but this user may not " + file.denied);
    case Type::not_found: return file.path + " is missing";
    case Type::none: return file.path + " cannot be looked at: " + file.reason;
    default: return file.path + " is " + KindOf(file.type) + ", not a regular file";
  }
}

// Recognises a template made for the other release: one tokenizer is missing while the other lies
// in the same folder. A hint comes only if a line of the template that is no remark names the
// missing one; otherwise the next file is tried. The lines are changed as copies, and the template
// on disk stays as it is.
std::optional<ReleaseHint> HintForRelease(const std::vector<NamedInstallationFile>& files,
                                          const std::filesystem::path& templatePath) {
  constexpr std::string_view kOld = "tokenize.pl", kCurrent = "utf8-tokenize.perl";
  for (const NamedInstallationFile& file : files) {
    const std::filesystem::path path = PathFromUtf8(file.path);
    if (file.type != std::filesystem::file_type::not_found) continue;
    // A missing "tokenize.pl" points to a current release, since the file then looked for beside
    // it is "utf8-tokenize.perl". The flag thus tells what is installed, not what the template
    // expects.
    const bool current = path.filename() == kOld;
    if (!current && path.filename() != kCurrent) continue;
    const std::string_view missing = current ? kOld : kCurrent, there = current ? kCurrent : kOld;
    const std::filesystem::path present = path.parent_path() / there;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(present, ec)) continue;
    // The template's line that names the missing tokenizer after a separator, with it renamed.
    for (std::string line : ReadBatchTemplate(templatePath).lines) {
      if (IsBatchRemark(line)) continue;
      bool named = false;
      // A line may name the tokenizer more than once, so all of it is gone through. In
      // "cmd/tokenize.pl" the name is found at 4, after a separator; it is replaced, and the
      // search goes on at 22, behind the 18 characters of the new name. Without the step past a
      // name left alone, the same place would be found forever.
      for (std::size_t at = 0; (at = line.find(missing, at)) != std::string::npos;) {
        if (at > 0 && IsPathSeparator(line[at - 1])) {
          line.replace(at, missing.size(), there);
          named = true;
          at += there.size();
        } else {
          at += missing.size();  // part of another name ("mytokenize.pl")
        }
      }
      // The template's bytes are ANSI, but the hint is shown in messages, which are UTF-8.
      if (named) return ReleaseHint{Utf8Path(present), Utf8FromAnsi(line), current};
    }
  }
  return std::nullopt;
}

std::string TemplateForRelease(const ReleaseHint& hint) {
  return std::string(hint.current ? kUtf8TemplateName : kTemplateName);
}

std::string ReleaseAdvice(const ReleaseHint& hint) {
  return std::string(hint.current ? "This is a current UTF-8 release of the tagger (" : "This is an older release of the tagger (") +
         hint.present + " is there): choose its template, " + TemplateForRelease(hint) +
         (hint.current ? "" : " (the default)") + ", or make the template's line read:\n" + hint.line;
}

// Throws for the first folder, FIFO, device or the like that stands where a file should. Missing
// files and those that cannot be looked at pass here; MissingInstallationFile reports them.
void RefuseIrregularInstallationFiles(const std::string& taggerPath, const std::filesystem::path& templatePath) {
  std::vector<NamedInstallationFile> files;
  try {
    files = InspectInstallationFiles(taggerPath, templatePath);
  } catch (const Error&) {
    // Without a list there is nothing to judge, so the error is dropped. The refusal below is
    // thrown outside this try and so reaches the caller.
    return;
  }
  using Type = std::filesystem::file_type;
  for (const NamedInstallationFile& file : files) {
    if (file.type == Type::regular || file.type == Type::not_found || file.type == Type::none) continue;
    throw NotRegularFileError(PathFromUtf8(file.path), KindOf(file.type));
  }
}

// An empty result means that all files are usable. An Error on the way becomes the returned text
// too, so a caller need only test for empty.
std::string MissingInstallationFile(const std::string& taggerPath, const std::filesystem::path& templatePath) {
  try {
    RefuseTemplateThatTagsNothing(templatePath);
    const std::vector<NamedInstallationFile> files = InspectInstallationFiles(taggerPath, templatePath);
    std::string told;
    int count = 0;
    for (const NamedInstallationFile& file : files) {
      if (file.Usable()) continue;
      (told += count++ == 0 ? "" : ", ") += NotUsableText(file);
    }
    if (count == 0) return {};
    std::string message = "The tagger installation is not whole: " + told + " (the batch template " +
                          Utf8Path(templatePath) + (count == 1 ? " names it" : " names them") +
                          "), so no file could be tagged.";
    // The hint gets the whole list, but only a missing tokenizer can bring one about.
    if (const auto hint = HintForRelease(files, templatePath)) (message += ' ') += ReleaseAdvice(*hint);
    return message;
  } catch (const Error& error) {
    return EnglishText(error);
  }
}

// Perl by the name the system looks for: "perl.exe" on Windows, "perl" elsewhere.
std::string InstallationCheckHost::Words(CheckFinding finding, const CheckSubject& subject) {
  const std::string& perl = subject.perlName;
  // There is no default, so a compiler that warns of unhandled enumerators points here when a
  // finding is added.
  switch (finding) {
    case CheckFinding::kNoTagger: return "TreeTagger path not found!";
    case CheckFinding::kNoParameterFile: return "german.par (Parameterfile) not found!";
    case CheckFinding::kNoTokenizer: {
      std::string text = "Tokenize.pl (Perl-Script to tokenize files) not found!";
      if (subject.release) (text += "\n\n") += ReleaseAdvice(*subject.release);
      return text;
    }
    case CheckFinding::kFilesNotUsable: {
      std::string text = "TreeTagger installation not complete! The batch template " + subject.templateFile +
                         " names these files:";
      for (const NamedInstallationFile& file : subject.notUsable) (text += '\n') += NotUsableText(file);
      if (subject.release) (text += "\n\n") += ReleaseAdvice(*subject.release);
      return text;
    }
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

// Each way out that returns tells the host one closing message: an error before false, an
// information before true. Errors thrown while the template or its files are read are not caught
// here and go to the caller.
bool CheckInstallation(const std::string& taggerPath, const std::string& language,
                       const std::filesystem::path& templatePath, const PerlPlaces& places,
                       InstallationCheckHost& host) {
  const char separator = PathSeparator();
  const std::string root = TaggerRoot(taggerPath);
  CheckSubject subject;
  subject.tagger = taggerPath;
  // This path and the tokenizer's are not looked up on disk themselves. They serve to recognise a
  // file that the template names, and the host gets them with the subject.
  subject.parameterFile = root + separator + "lib" + separator + "german.par";
  subject.tokenizer = root + separator + "cmd" + separator + "tokenize.pl";
  subject.perlName = places.executable;
  subject.templateFile = Utf8Path(templatePath);
  if (!IsExistingFile(taggerPath)) {
    host.ShowError(host.Words(CheckFinding::kNoTagger, subject));
    return false;
  }
  // The template is the German batch's: no other language has files of it to check.
  if (language == kLanguage) {
    // An empty list of files would pass below as a whole installation, so the template is judged
    // before its files.
    RefuseTemplateThatTagsNothing(templatePath);
    const std::vector<NamedInstallationFile> files = InspectInstallationFiles(taggerPath, templatePath);
    for (const NamedInstallationFile& file : files) {
      if (!file.Usable()) subject.notUsable.push_back(file);
    }
    if (!subject.notUsable.empty()) {
      subject.release = HintForRelease(files, templatePath);
      // The one missing file the check has always named by its own words.
      auto isAlone = [&](const std::string& path) {
        return subject.notUsable.size() == 1 && subject.notUsable[0].type == std::filesystem::file_type::not_found &&
               PathFromUtf8(subject.notUsable[0].path).lexically_normal() == PathFromUtf8(path).lexically_normal();
      };
      host.ShowError(host.Words(isAlone(subject.parameterFile) ? CheckFinding::kNoParameterFile
                                : isAlone(subject.tokenizer)   ? CheckFinding::kNoTokenizer
                                                               : CheckFinding::kFilesNotUsable,
                                subject));
      return false;
    }
  }
  // The known places take a few look-ups, so they come before the question about searching whole
  // drives.
  if (const std::optional<BatchPerl> perl = FindBatchPerl(places)) {
    subject.perl = perl->file;
    host.ShowInformation(host.Words(CheckFinding::kPerlFound, subject));
    return true;
  }
  // Only a plain no ends the check here; another answer starts the search.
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
      // Once set, the flag stays set, and the host is not asked again even if another folder is
      // reported. The returned value tells the search whether to go on.
      cancelled = cancelled || !host.SearchingFolder(folder);
      return !cancelled;
    }, FileKinds::kExecutables);
    // Tested before the found list, so that a hit made before the user cancelled does not count.
    if (cancelled) {
      host.ShowError(host.Words(CheckFinding::kSearchCancelled, subject));
      return false;
    }
    // Stopping at the first drive with a hit keeps it, as the next drive's search would empty the
    // list.
    if (Joined(found).find(places.executable) != std::string::npos) break;
  }
  // With no drives the list is still empty here, and the check ends with Perl not found.
  if (Joined(found).find(places.executable) != std::string::npos) {
    for (const std::string& file : found) {
      // The same test as on the joined text, now for each path, to pick the first that matched.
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
