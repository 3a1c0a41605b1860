// lexmora-cli recombine: tagged lists into lines of running text, "tf_" + name.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "platform/error.h"
#include "progress_bar.h"
#include "table_flags.h"
#include "transfer/stream_transfer.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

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
  const TargetSets sets = BuildTargetSets(settings.table.Rows());
  ProgressBar progress("recombining", inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const fs::path output = outputFolder / PathFromUtf8("tf_" + Utf8Path(inputs[i].filename()));
    TransferTaggedListFile(inputs[i], output, sets, settings.options);
    progress.Update(i + 1);
  }
  std::printf("%zu recombined text%s in %s\n", inputs.size(), inputs.size() == 1 ? "" : "s",
              Utf8Path(outputFolder).c_str());
  return 0;
}

}  // namespace lexmora::cli
