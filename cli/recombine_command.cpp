// lexmora-cli recombine: tagged lists into lines of running text, "tf_" + name.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "progress_bar.h"
#include "table_flags.h"
#include "transfer/stream_transfer.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

namespace {

// A list's form, judged by its first megabytes cut after their last whole line.
TextForm ListForm(const fs::path& list, EncodingChoice choice) {
  constexpr std::size_t kLookedAt = 4 << 20;
  std::string head;
  ReadByteChunks(list, [&](std::string_view chunk) { head.append(chunk); }, 1 << 20, kLookedAt);
  if (head.size() >= kLookedAt) head.resize(head.find_last_of("\r\n") + 1);
  return FormOf(head, choice);
}

}  // namespace

int RecombineCommand(const RecombineWords& words, const TableSettings& settings) {
  const fs::path outputFolder = PathFromUtf8(words.outputFolder);
  std::vector<fs::path> inputs;
  for (const std::string& list : words.lists) inputs.push_back(PathFromUtf8(list));
  for (const fs::path& input : inputs) {
    std::error_code ec;
    if (!fs::is_regular_file(input, ec)) throw UsageError("no such file: " + Utf8Path(input));
  }

  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  if (ec) throw Error("cannot create " + Utf8Path(outputFolder) + ": " + ec.message());

  WarnOfUnknownTargets(settings.table);
  EncodingChoice listChoice = EncodingChoice::kAuto;
  ParseEncodingChoice(words.encoding, listChoice);  // checked by the parser
  EncodingChoice outputChoice = EncodingChoice::kAuto;
  const bool outputGiven = !words.outputEncoding.empty() && ParseEncodingChoice(words.outputEncoding, outputChoice);
  const TargetSets sets = BuildTargetSets(settings.table.Rows());
  std::vector<TagRow> utf8Rows = settings.table.Rows();
  for (TagRow& row : utf8Rows) row.tag = Utf8FromAnsi(row.tag);
  const TargetSets utf8Sets = BuildTargetSets(utf8Rows);
  TransferOptions utf8Options = settings.options;
  utf8Options.microSign = kMicroSignUtf8;
  ProgressBar progress("recombining", inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const fs::path output = outputFolder / PathFromUtf8("tf_" + Utf8Path(inputs[i].filename()));
    const TextForm list = ListForm(inputs[i], listChoice);
    TextForm text = list;
    if (outputGiven) text = {outputChoice == EncodingChoice::kUtf8 ? TextEncoding::Utf8 : TextEncoding::Ansi, false};
    if (list == TextForm{} && text == TextForm{}) {
      TransferTaggedListFile(inputs[i], output, sets, settings.options);  // ANSI byte for byte
    } else if (const std::size_t lost =
                   TransferTaggedListFile(inputs[i], output, utf8Sets, utf8Options, {list.encoding, text})) {
      std::fprintf(stderr, "lexmora-cli: %s: %zu characters that %s cannot hold became \"?\"\n",
                   Utf8Path(inputs[i]).c_str(), lost, EncodingName(text.encoding));
    }
    progress.Update(i + 1);
  }
  std::printf("%zu recombined text%s in %s\n", inputs.size(), inputs.size() == 1 ? "" : "s",
              Utf8Path(outputFolder).c_str());
  return 0;
}

}  // namespace lexmora::cli
