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
#include "table_flags.h"
#include "transfer/stream_transfer.h"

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
      throw Error((name == kStandardStream ? std::string("standard input") : name) + ": " + error.what());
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

}  // namespace

int RecombineCommand(const RecombineWords& words, const TableSettings& settings) {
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
    if (ec) throw Error("Datei \"" + Utf8Path(outputFolder) + "\" kann nicht erstellt werden. " + ec.message());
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
  const TargetSets sets = BuildTargetSets(settings.table.Rows());
  const Utf8Rules utf8 = RulesForUtf8(settings.table.Rows(), options);

  // The table decided once for every list: ANSI lists byte for byte, the others in UTF-8.
  TaggedListConverter converter(sets, options);
  TaggedListConverter utf8Converter(utf8.sets, utf8.options);
  std::unique_ptr<ProgressBar> progress;
  if (!toStandardOutput && !words.quiet && !words.verbose) {
    progress = std::make_unique<ProgressBar>("recombining", words.lists.size());
  }
  for (std::size_t i = 0; i < words.lists.size(); ++i) {
    const std::string& name = words.lists[i];
    ListInput list(name, listChoice);
    TextForm text = list.Form();
    if (outputGiven) text = {outputChoice == EncodingChoice::kUtf8 ? TextEncoding::Utf8 : TextEncoding::Ansi, false};
    const std::string shown = name == kStandardStream ? "standard input" : Shown(name);
    const fs::path output = outputFolder / PathFromUtf8("tf_" + (name == kStandardStream ? std::string("stdin.txt")
                                                                                        : Utf8Path(PathFromUtf8(name).filename())));
    std::size_t lost = 0;
    if (!toStandardOutput && name != kStandardStream && list.Form() == TextForm{} && text == TextForm{} &&
        !options.sentencePerLine) {
      converter.Convert(PathFromUtf8(name), output, list.Whole());  // ANSI byte for byte, on every core
    } else {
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
    if (lost > 0) {
      std::fprintf(stderr, "lexmora-cli: %s: %zu characters that %s cannot hold became \"?\"\n", shown.c_str(), lost,
                   EncodingName(text.encoding));
    }
    if (progress) progress->Update(i + 1);
    if (words.verbose && !toStandardOutput) std::printf("recombined %s\n", Shown(Utf8Path(output)).c_str());
  }
  if (toStandardOutput || words.quiet) {
    std::fflush(stdout);
  } else {
    std::printf("%zu recombined text%s in %s\n", words.lists.size(), words.lists.size() == 1 ? "" : "s",
                Shown(Utf8Path(outputFolder)).c_str());
  }
  return 0;
}

}  // namespace lexmora::cli
