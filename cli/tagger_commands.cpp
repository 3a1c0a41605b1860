// lexmora-cli preview and check: the window's preview and installation check.
#include <cstdio>
#include <filesystem>

#include "arguments.h"
#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "profiles/settings_commands.h"
#include "table_flags.h"
#include "tagger_choice.h"
#include "tagging/installation_check.h"
#include "tagging/paths.h"
#include "tagging/preview.h"
#include "tagging/source_files.h"
#include "tagging/tagger_batch.h"

namespace lexmora::cli {
namespace {

// Boxes as lines: errors on stderr, everything else on stdout.
template <typename Host>
class PrintedBoxes : public Host {
 public:
  void ShowError(const std::string& m) override { std::fprintf(stderr, "%s\n", m.c_str()); }
  BoxAnswer ShowInformation(const std::string& m) override { return Print(m); }
  BoxAnswer AskQuestion(const std::string& m) override { return Print(m), answer; }
  BoxAnswer ShowPlain(const std::string& m) override { return Print(m); }
  BoxAnswer answer = BoxAnswer::kYes;

 private:
  BoxAnswer Print(const std::string& m) {
    std::printf("%s\n", m.c_str());
    return BoxAnswer::kClosed;
  }
};

class PrintedPreview : public PrintedBoxes<PreviewHost> {
 public:
  void SetPreviewCaption(const std::string&) override {}
  void ShowOld(const std::string& utf8) override { oldText = utf8; }
  void ShowNew(const std::string& utf8) override { newText = utf8; }
  std::string oldText, newText;
};

// The check in the command line's words: Perl by the name looked for ("perl" on POSIX),
// and how to name a tagger where none is found.
class PrintedCheck : public PrintedBoxes<InstallationCheckHost> {
 public:
  std::string Words(CheckFinding finding, const CheckSubject& subject) override {
    const std::string& perl = subject.perlName;
    switch (finding) {
      case CheckFinding::kNoTagger: return NoTaggerWords(subject.tagger);
      case CheckFinding::kNoParameterFile:
        return "the German parameter file is missing: " + Shown(subject.parameterFile) + NamedBy(subject);
      case CheckFinding::kNoTokenizer:
        return "the tokenizer is missing: " + Shown(subject.tokenizer) + NamedBy(subject) + Advice(subject);
      case CheckFinding::kFilesNotUsable: {
        std::string text = "the tagger installation is not whole; the batch template " + Shown(subject.templateFile) +
                           " names these files:";
        for (const NamedInstallationFile& file : subject.notUsable) text += "\n  " + Shown(NotUsableText(file), false);
        return text + Advice(subject);
      }
      case CheckFinding::kPerlFound: return perl + " is at " + Shown(subject.perl) + ": the installation should work";
      case CheckFinding::kSearchDrives: return perl + " is neither on the PATH nor at its usual places";
      case CheckFinding::kSearchDeclined:
        return perl + " not found: install Perl, or look for it on every local disk with --search-drives";
      case CheckFinding::kSearchCancelled: return "the search for " + perl + " was cancelled";
      case CheckFinding::kPerlFoundBySearch:
        return perl + " found at " + Shown(subject.perl) +
               ", which is not on the PATH: put its folder on the PATH so that the tagger finds it";
      case CheckFinding::kPerlNotFound: return perl + " not found on any local disk: install Perl";
    }
    return InstallationCheckHost::Words(finding, subject);
  }
  // Where the installation is the other kind of release: its template, and how to choose it.
  static std::string Advice(const CheckSubject& subject) {
    if (!subject.release) return {};
    std::string advice(1, '\n');
    advice += ReleaseAdvice(*subject.release);
    return advice + "\n(--template " + TemplateForRelease(*subject.release) + " chooses it.)";
  }
  static std::string NamedBy(const CheckSubject& subject) {
    return " (the batch template " + Shown(subject.templateFile) + " names it)";
  }
  bool SearchingFolder(const std::string& folder) override {
    if (showProgress_ && ++folders_ % 256 == 1) {
      std::fprintf(stderr, "\rsearching %.70s\033[K", folder.c_str());
    }
    return true;
  }
  ~PrintedCheck() override {
    if (showProgress_ && folders_ > 0) std::fputs("\r\033[K", stderr);
  }

 private:
  bool showProgress_ = IsTerminal(stderr);
  long folders_ = 0;
};

// The preview's two files go to the work folder, as the window's do. Where the user has
// none that can be made (a home folder that is missing or may not be written), they go
// to the user's temporary folder: they are scratch, and a preview changes nothing else.
std::filesystem::path PreviewFolder() {
  try {
    return WorkFolder(ProgramFolder());
  } catch (const Error&) {
    return UserTemporaryFolder();
  }
}

}  // namespace

int PreviewCommand(const PreviewWords& words, const TableSettings& settings) {
  CorpusRunInputs inputs;
  if (words.recombine) inputs.mode = RunMode::kRecombining;
  const std::string& source = words.source;
  const std::string& tagger = words.tagger;
  inputs.sourceFolder = Utf8Path(std::filesystem::absolute(PathFromUtf8(source)).lexically_normal());
  inputs.targetFolder = inputs.sourceFolder;  // the command line needs no target folder
  inputs.files = ListSourceFiles(inputs.sourceFolder);
  inputs.taggerPath = TaggerPathFor(tagger);
  // The preview's own checks speak of the window's folders; these come first.
  if (inputs.files.empty()) throw UsageError("no *.txt files in " + Shown(inputs.sourceFolder));
  if (!IsExistingFile(inputs.taggerPath)) throw UsageError(NoTaggerWords(inputs.taggerPath));
  inputs.rows = settings.table.Rows();
  inputs.options = settings.options;
  inputs.templatePath = TemplateFileFor(words.batchTemplate);
  WarnOfUnknownTargets(settings.table);
  PrintedPreview host;
  const bool tagged = RunPreview(inputs, PreviewFolder(), host);
  if (inputs.files.empty()) return 2;
  std::printf("== old (%s)\n%s\n== new\n%s", inputs.files.front().c_str(), host.oldText.c_str(),
              host.newText.c_str());
  if (host.newText.empty() || host.newText.back() != '\n') std::printf("\n");
  return tagged ? 0 : 1;
}

int CheckCommand(const CheckWords& words) {
  const std::string& tagger = words.tagger;
  const bool searchDrives = words.searchDrives;
  PrintedCheck host;
  host.answer = searchDrives ? BoxAnswer::kYes : BoxAnswer::kNo;
  // A template that cannot be read fails the check as a missing file does, as it fails a run.
  try {
    return CheckInstallation(TaggerPathUnchecked(tagger), kLanguage,
                             TemplateFileFor(words.batchTemplate), SystemPerlPlaces(), host)
               ? 0
               : 2;
  } catch (const Error& error) {
    std::fprintf(stderr, "lexmora-cli: %s\n", Shown(EnglishText(error), false).c_str());
    return 2;
  }
}

}  // namespace lexmora::cli
