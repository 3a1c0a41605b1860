#include "preview.h"

#include "paths.h"
#include "platform/code_page.h"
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

bool RunPreview(const CorpusRunInputs& in, const std::filesystem::path& workFolder, PreviewHost& host) {
  host.SetPreviewCaption("Please wait..");
  CaptionBack captionBack(host);
  host.ShowOld("");
  host.ShowNew("");
  if (!PassChecks(in, host)) return false;

  const TextFile first = ReadTextFile(PathFromUtf8(JoinPath(in.sourceFolder, in.files.front())), kPreviewLines);
  const std::string sample = PreviewSample(first.lines);
  host.ShowOld(sample);
  const std::filesystem::path input = workFolder / kPreviewInput;
  const std::filesystem::path output = workFolder / kPreviewOutput;
  WriteTextLines(input, sample.empty() ? std::vector<std::string>{} : std::vector<std::string>{sample},
                 first.encoding);
  const TaggingVerdict verdict = [&] {
    const auto batch = WriteTaggerBatch(in.taggerPath, in.language, in.templatePath);
    if (!batch) throw Error("No tagger batch for the language \"" + in.language + "\"");
    TaggingVerdict result;
    host.RunBlocking([&] { result = TagFile(batch->Path(), PathFromUtf8(TaggerFolder(in.taggerPath)), Utf8Path(input),
                                    Utf8Path(output), in.timeLimit, true); });
    batch->Remove();
    return result;
  }();
  if (!verdict.tagged) {
    // The tagger's words in place of an empty pane.
    std::string words = verdict.failure.reason;
    if (!verdict.failure.taggerWords.empty()) words += ":\r\n" + verdict.failure.taggerWords;
    host.ShowNew(AnsiFromUtf8(words));
    return false;
  }

  if (in.mode == RunMode::kRecombining) {
    host.ShowNew(TransferTaggedList(ReadAnsiText(output), BuildTargetSets(in.rows), in.options));
  } else {
    std::string list;
    for (const std::string& line : ReadTextFile(output).lines) list += line + "\r\n";
    host.ShowNew(list);
  }
  return true;
}

}  // namespace lexmora
