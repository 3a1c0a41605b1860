// lexmora-cli recombine: tagged lists into lines of running text, "tf_" + name; "-" for
// standard input and output.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/terminal.h"
#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "progress_bar.h"
#include "tagging/run_manifest.h"
#include "table_flags.h"
#include "tagging/source_files.h"
#include "tagging/tag_file.h"
#include "platform/process.h"
#include "transfer/stream_transfer.h"
#include "unknown_tags.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStandardStream = "-";
constexpr std::size_t kHeadLookedAt = 4 << 20;

// A list from a file or from standard input, its first megabytes held back until its
// form is known (cut after their last whole line, so no character fools the guess).
class ListInput {
 public:
  ListInput(const std::string& name, EncodingChoice choice) : name_(name) {
    Read([&](std::string_view chunk) { head_.append(chunk); }, kHeadLookedAt);
    std::string_view judged = head_;
    if (head_.size() >= kHeadLookedAt) judged = judged.substr(0, judged.find_last_of("\r\n") + 1);
    try {
      form_ = FormOf(judged, choice);
    } catch (const Error& error) {
      throw Prefixed((name == kStandardStream ? std::string("standard input") : name) + ": ", error);
    }
  }
  const TextForm& Form() const { return form_; }
  // The whole list, when the held-back head is all of it.
  std::optional<std::string_view> Whole() const {
    if (!atEnd_) return std::nullopt;
    return head_;
  }
  // The whole list, the held-back head first.
  void ReadAll(const std::function<void(std::string_view)>& sink) {
    if (!head_.empty()) sink(head_);
    if (!atEnd_) Read(sink, static_cast<std::size_t>(-1));
  }

 private:
  void Read(const std::function<void(std::string_view)>& sink, std::size_t limit) {
    if (name_ == kStandardStream) {
      char buffer[1 << 16];
      std::size_t read = 0;
      for (std::size_t got; read < limit && (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0; read += got) {
        sink(std::string_view(buffer, got));
      }
      if (read < limit) atEnd_ = true;
      if (std::ferror(stdin)) throw Error("standard input cannot be read");
      return;
    }
    // A file is read again from its start for the rest: the bytes the head holds are
    // skipped.
    const std::size_t skip = head_.size();
    std::size_t read = 0;
    ReadByteChunks(PathFromUtf8(name_), [&](std::string_view chunk) {
      const std::size_t start = read < skip ? std::min(skip - read, chunk.size()) : 0;
      read += chunk.size();
      if (start < chunk.size()) sink(chunk.substr(start));
    }, 1 << 20, limit);
    atEnd_ = read < limit;
  }

  std::string name_;
  std::string head_;
  TextForm form_;
  bool atEnd_ = false;
};

// The form a run recorded for a source ("UTF-8 with mark"); UTF-16 and UTF-32 take
// their byte order from the source when it is still there.
TextForm RecordedForm(const std::string& recorded, const fs::path& source) {
  TextForm form;
  form.mark = recorded.ends_with(" with mark");
  const std::string name = recorded.substr(0, recorded.find(' '));
  if (name == "UTF-8") form.encoding = TextEncoding::Utf8;
  if (name == "UTF-16" || name == "UTF-32") {
    try {
      return ScanSource(source, EncodingChoice::kAuto).form;
    } catch (const Error&) {
      form.encoding = name == "UTF-16" ? TextEncoding::Utf16LE : TextEncoding::Utf32LE;
    }
  }
  return form;
}

// Both converters refuse a list of another tagset unless the words allow it.
void CheckTags(TaggedListConverter& ansi, TaggedListConverter& utf8, bool allowUnknownTags) {
  const TagCheck check = [allowUnknownTags](const TagTally& tags) {
    if (!allowUnknownTags) RefuseTagsNotTheTables(tags);
  };
  ansi.SetTagCheck(check, TextEncoding::Ansi);
  utf8.SetTagCheck(check, TextEncoding::Utf8);
}

// recombine --from-run: every list a run tagged, under this table, into a text in its
// source's encoding.
int RecombineRun(const RecombineWords& words, const TableSettings& settings) {
  const nlohmann::json run = ManifestFromRun(words.fromRun);
  const fs::path outputFolder = PathFromUtf8(words.outputFolder);
  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  if (ec) throw CannotCreateError(outputFolder, ec);
  WarnOfUnknownTargets(settings.table);
  TransferOptions options = settings.options;
  options.sentencePerLine = words.sentencePerLine;
  options.keepMarkup = words.keepMarkup;
  // The lists of a run that kept paragraphs hold their marks: never written as markup.
  options.keepParagraphs = words.keepParagraphs || KeepsParagraphs(run);
  const TargetSets sets = BuildTargetSets(settings.table.Rows());
  const Utf8Rules utf8 = RulesForUtf8(settings.table.Rows(), options);
  TaggedListConverter converter(sets, options);
  TaggedListConverter utf8Converter(utf8.sets, utf8.options);
  CheckTags(converter, utf8Converter, words.allowUnknownTags);
  UnknownTagsReport unknownTags(words.quiet, true);
  const TextEncoding tagger = ListEncodingOf(run);
  int written = 0, failed = 0;
  for (const auto& [list, name, found] : TaggedListsOf(run)) {
    const nlohmann::json& entry = *found;
    // In the subfolder its list is in, below the run's list folder; a list the manifest
    // places elsewhere is not the run's and is left alone.
    if (name.empty()) {
      std::fprintf(stderr, "lexmora-cli: %s: not in the run's list folder; left out\n", Shown(Utf8Path(list)).c_str());
      ++failed;
      continue;
    }
    const fs::path output = outputFolder / PathFromUtf8(NativePath(TextNameOf(name)));
    try {
      fs::create_directories(output.parent_path(), ec);
      const TextForm form = RecordedForm(TextIn(entry, "encoding"), PathFromUtf8(NameIn(entry, "path")));
      std::size_t lost = 0;
      const TaggedListConverter* used = &converter;
      if (tagger == TextEncoding::Ansi && form == TextForm{} && !options.sentencePerLine) {
        converter.Convert(list, output);
      } else {
        lost = utf8Converter.Convert(list, output, {tagger, form});
        used = &utf8Converter;
      }
      if (const std::string line = unknownTags.List(Shown(name), used->LastTags()); !line.empty()) {
        std::fprintf(stderr, "lexmora-cli: %s\n", line.c_str());
      }
      if (lost > 0) {
        std::fprintf(stderr, "lexmora-cli: %s: %zu characters that %s cannot hold became \"?\"\n",
                     Shown(Utf8Path(output)).c_str(), lost, EncodingName(form.encoding));
      }
      ++written;
      if (words.verbose) std::printf("recombined %s\n", Shown(Utf8Path(output)).c_str());
    } catch (const TagsNotTheTablesError& error) {
      ++failed;
      unknownTags.Failed();
      std::fprintf(stderr, "lexmora-cli: %s: %s\n", Shown(name).c_str(), Shown(error.what(), false).c_str());
    } catch (const Error& error) {
      ++failed;
      std::fprintf(stderr, "lexmora-cli: %s\n", Shown(error.what(), false).c_str());
    }
  }
  std::fputs(unknownTags.End().c_str(), stderr);
  if (!words.quiet) {
    std::printf("%d recombined text%s in %s", written, written == 1 ? "" : "s", Shown(Utf8Path(outputFolder)).c_str());
    if (failed > 0) std::printf(", %d failed", failed);
    std::printf("\n");
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int RecombineCommand(const RecombineWords& words, const TableSettings& settings) {
  if (!words.fromRun.empty()) {
    if (!words.lists.empty()) throw UsageError("--from-run takes the run's lists: give no LIST");
    if (words.outputFolder == kStandardStream) throw UsageError("--from-run writes a text a list: -o needs a folder");
    return RecombineRun(words, settings);
  }
  if (words.lists.empty()) throw UsageError("no LIST given (or --from-run FOLDER)");
  const bool toStandardOutput = words.outputFolder == kStandardStream;
  for (const std::string& list : words.lists) {
    std::error_code ec;
    if (list != kStandardStream && !fs::is_regular_file(PathFromUtf8(list), ec)) {
      throw UsageError("no such file: " + list);
    }
  }
  const fs::path outputFolder = PathFromUtf8(words.outputFolder);
  if (!toStandardOutput) {
    std::error_code ec;
    fs::create_directories(outputFolder, ec);
    if (ec) throw CannotCreateError(outputFolder, ec);
  }
  UseBinaryStandardStreams();

  WarnOfUnknownTargets(settings.table);
  EncodingChoice listChoice = EncodingChoice::kAuto;
  ParseEncodingChoice(words.encoding, listChoice);  // checked by the parser
  EncodingChoice outputChoice = EncodingChoice::kAuto;
  const bool outputGiven = !words.outputEncoding.empty() && ParseEncodingChoice(words.outputEncoding, outputChoice);
  TransferOptions options = settings.options;
  options.sentencePerLine = words.sentencePerLine;
  options.keepMarkup = words.keepMarkup;
  options.keepParagraphs = words.keepParagraphs;
  const TargetSets sets = BuildTargetSets(settings.table.Rows());
  const Utf8Rules utf8 = RulesForUtf8(settings.table.Rows(), options);

  // The table decided once for every list: ANSI lists byte for byte, the others in UTF-8.
  TaggedListConverter converter(sets, options);
  TaggedListConverter utf8Converter(utf8.sets, utf8.options);
  CheckTags(converter, utf8Converter, words.allowUnknownTags);
  UnknownTagsReport unknownTags(words.quiet, true);
  std::size_t failed = 0;
  std::unique_ptr<ProgressBar> progress;
  if (!toStandardOutput && !words.quiet && !words.verbose) {
    progress = std::make_unique<ProgressBar>("recombining", words.lists.size());
  }
  std::size_t lostInAll = 0, filesWithLosses = 0;
  for (std::size_t i = 0; i < words.lists.size(); ++i) {
    const std::string& name = words.lists[i];
    ListInput list(name, listChoice);
    TextForm text = list.Form();
    if (outputGiven) text = {outputChoice == EncodingChoice::kUtf8 ? TextEncoding::Utf8 : TextEncoding::Ansi, false};
    const std::string shown = name == kStandardStream ? "standard input" : Shown(name);
    const fs::path output = outputFolder / PathFromUtf8("tf_" + (name == kStandardStream ? std::string("stdin.txt")
                                                                                        : Utf8Path(PathFromUtf8(name).filename())));
    std::size_t lost = 0;
    const TaggedListConverter* used = &converter;
    try {
      if (!toStandardOutput && name != kStandardStream && list.Form() == TextForm{} && text == TextForm{} &&
          !options.sentencePerLine) {
        converter.Convert(PathFromUtf8(name), output, list.Whole());  // ANSI byte for byte, on every core
      } else {
        used = &utf8Converter;
        std::unique_ptr<FileReplacement> file;
        if (!toStandardOutput) file = std::make_unique<FileReplacement>(output);
        auto write = [&](std::string_view bytes) {
          if (file) {
            WriteAll(file->Stream(), bytes, output);
          } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            throw Error("standard output cannot be written");
          }
        };
        lost = utf8Converter.ConvertStream([&](const auto& sink) { list.ReadAll(sink); }, write,
                                           {list.Form().encoding, text});
        if (file) file->Commit();
      }
    } catch (const TagsNotTheTablesError& error) {
      // The others are still recombined: the exit code and this line tell of it.
      ++failed;
      unknownTags.Failed();
      if (progress) progress->Clear();
      std::fprintf(stderr, "lexmora-cli: %s: %s\n", shown.c_str(), Shown(error.what(), false).c_str());
      if (progress) progress->Update(i + 1);
      continue;
    }
    if (const std::string line = unknownTags.List(shown, used->LastTags()); !line.empty()) {
      if (progress) progress->Clear();
      std::fprintf(stderr, "lexmora-cli: %s\n", line.c_str());
    }
    if (lost > 0 && words.quiet) {
      lostInAll += lost;  // one line for all of them at the end
      ++filesWithLosses;
    } else if (lost > 0) {
      std::fprintf(stderr, "lexmora-cli: %s: %zu character%s that %s cannot hold became \"?\"\n", shown.c_str(), lost,
                   lost == 1 ? "" : "s", EncodingName(text.encoding));
    }
    if (progress) progress->Update(i + 1);
    if (words.verbose && !toStandardOutput) std::printf("recombined %s\n", Shown(Utf8Path(output)).c_str());
  }
  if (lostInAll > 0) {
    std::fprintf(stderr, "lexmora-cli: %zu character%s in %zu file%s became \"?\" (an encoding could not hold them)\n",
                 lostInAll, lostInAll == 1 ? "" : "s", filesWithLosses, filesWithLosses == 1 ? "" : "s");
  }
  progress.reset();
  std::fputs(unknownTags.End().c_str(), stderr);
  if (toStandardOutput || words.quiet) {
    std::fflush(stdout);
  } else {
    const std::size_t written = words.lists.size() - failed;
    std::printf("%zu recombined text%s in %s", written, written == 1 ? "" : "s", Shown(Utf8Path(outputFolder)).c_str());
    if (failed > 0) std::printf(", %zu failed", failed);
    std::printf("\n");
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace lexmora::cli
