#include "preview.h"

#include "paths.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "installation_check.h"
#include "platform/file_handle.h"
#include "platform/line_splitter.h"
#include "platform/unicode_text.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/text_file.h"
#include "tag_file.h"
#include "tagger_batch.h"
#include "transfer/transfer_tagged_list.h"

namespace lexmora {
namespace {

// Puts the caption back on every way out, errors included.
class CaptionBack {
 public:
  explicit CaptionBack(PreviewHost& host) : host_(host) {}
  ~CaptionBack() { host_.SetPreviewCaption("Preview"); }

 private:
  PreviewHost& host_;
};

bool PassChecks(const CorpusRunInputs& in, PreviewHost& host) {
  if (in.files.empty()) {
    host.ShowError("No files in source directory!");
  } else if (!IsExistingFile(in.taggerPath)) {
    host.ShowError("TreeTagger path not found!");
  } else if (!IsExistingFolder(in.targetFolder)) {
    host.ShowError("Check target directory! Doesnt exist!");
  } else {
    return true;
  }
  return false;
}

}  // namespace

std::string PreviewSample(const std::vector<std::string>& lines) {
  std::string sample;
  for (std::size_t i = 0; i < lines.size() && i < kPreviewLines; ++i) sample += " " + lines[i];
  return sample;
}

namespace {

// The first kPreviewLines lines of a text, read no further than they need, as UTF-8,
// with the form the text was found in.
std::vector<std::string> FirstLines(const std::filesystem::path& file, EncodingChoice choice, TextForm& form) {
  std::string head;
  std::size_t breaks = 0;
  FileHandle stream = OpenRegularFile(file);
  char chunk[1 << 16];
  for (std::size_t got; breaks <= kPreviewLines && (got = std::fread(chunk, 1, sizeof chunk, stream.get())) > 0;) {
    head.append(chunk, got);
    breaks += static_cast<std::size_t>(std::count(chunk, chunk + got, '\n') + std::count(chunk, chunk + got, '\r'));
  }
  if (std::ferror(stream.get())) throw CannotOpenError(file, errno);
  // Cut after the last whole line, so that no character is cut to fool the guess; in
  // UTF-16 and UTF-32 after the whole unit that holds the break.
  std::size_t cut = breaks > kPreviewLines ? head.find_last_of("\r\n") + 1 : head.size();
  try {
    form = FormOf(std::string_view(head).substr(0, cut), choice);
  } catch (const Error& error) {
    throw Prefixed(Utf8Path(file) + ": ", error);
  }
  if (IsWideEncoding(form.encoding)) {
    const std::size_t mark = DetectEncoding(head).markLength;
    const std::size_t unit = form.encoding == TextEncoding::Utf16LE || form.encoding == TextEncoding::Utf16BE ? 2 : 4;
    if (cut > mark) cut = std::min(head.size(), mark + (cut - mark + unit - 1) / unit * unit);
  }
  head.resize(cut);
  const std::string text = Utf8FromText(std::string_view(head).substr(DetectEncoding(head).markLength), form.encoding);
  std::vector<std::string> lines;
  LineSplitter splitter;
  auto add = [&](std::string_view line, LineTabs) {
    if (lines.size() < kPreviewLines) lines.emplace_back(line);
  };
  splitter.Feed(text, add);
  splitter.Finish(add);
  return lines;
}

}  // namespace

bool RunPreview(const CorpusRunInputs& in, const std::filesystem::path& workFolder, PreviewHost& host) {
  host.SetPreviewCaption("Please wait..");
  CaptionBack captionBack(host);
  host.ShowOld("");
  host.ShowNew("");
  if (!PassChecks(in, host)) return false;

  RefuseIrregularInstallationFiles(in.taggerPath, in.templatePath);
  // A file the template names that is missing, with what to do, in place of the words of
  // a tagger that could not run; a template that cannot be read is an error, as it is
  // where the batch is written.
  ReadBatchTemplate(in.templatePath);
  if (const std::string missing = MissingInstallationFile(in.taggerPath, in.templatePath); !missing.empty()) {
    host.ShowNew(missing);
    return false;
  }
  TaggerText tagger;
  tagger.encoding = in.taggerEncoding == EncodingChoice::kUtf8   ? TextEncoding::Utf8
                    : in.taggerEncoding == EncodingChoice::kAnsi ? TextEncoding::Ansi
                                                                 : ParameterFileEncoding(PathFromUtf8(ParameterFileOf(in.taggerPath)));
  tagger.sourceChoice = tagger.encoding == TextEncoding::Utf8 ? EncodingChoice::kUtf8 : EncodingChoice::kAnsi;
  tagger.perlFolder = PathFromUtf8(PerlFolderForBatch(in.perlPlaces ? *in.perlPlaces : SystemPerlPlaces()));
  TextForm form;
  const std::string sample =
      PreviewSample(FirstLines(PathFromUtf8(JoinPath(in.sourceFolder, in.files.front())), in.sourceEncoding, form));
  host.ShowOld(sample);
  // The tagger's input in the tagger's own encoding, whatever the text's.
  const std::filesystem::path input = workFolder / kPreviewInput;
  const std::filesystem::path output = workFolder / kPreviewOutput;
  std::size_t unrepresentable = 0;
  WriteFileAtomically(input, sample.empty() ? std::string() : TextFromUtf8(sample, tagger.encoding, unrepresentable) + "\r\n");
  const TaggingVerdict verdict = [&] {
    const auto batch = WriteTaggerBatch(in.taggerPath, in.language, in.templatePath);
    if (!batch) throw Error("No tagger batch for the language \"" + in.language + "\"");
    TaggingVerdict result;
    host.RunBlocking([&] {
      result = TagFile(batch->Path(), PathFromUtf8(TaggerFolder(in.taggerPath)), Utf8Path(input), Utf8Path(output),
                       in.timeLimit, tagger, true);
    });
    batch->Remove();
    return result;
  }();
  if (!verdict.tagged) {
    // The tagger's words in place of an empty pane.
    std::string words = verdict.failure.reason;
    if (!verdict.failure.taggerWords.empty()) words += ":\r\n" + verdict.failure.taggerWords;
    host.ShowNew(words);
    return false;
  }

  const std::string list = Utf8FromText(ReadFileBytes(output), tagger.encoding);
  if (in.mode == RunMode::kRecombining) {
    const Utf8Rules utf8 = RulesForUtf8(in.rows, in.options);
    host.ShowNew(TransferTaggedList(list, utf8.sets, utf8.options));
  } else {
    std::string shown;
    LineSplitter splitter;
    auto add = [&](std::string_view line, LineTabs) {
      shown.append(line);
      shown += "\r\n";
    };
    splitter.Feed(list, add);
    splitter.Finish(add);
    host.ShowNew(shown);
  }
  return true;
}

}  // namespace lexmora
