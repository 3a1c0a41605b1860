// lexmora-cli recombine: tagged lists into lines of running text, "tf_" + name.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "commands.h"
#include "platform/error.h"
#include "progress_bar.h"
#include "table_flags.h"
#include "transfer/stream_transfer.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

int RecombineCommand(Arguments& args) {
  TableSettings settings;
  fs::path outputFolder;
  std::vector<fs::path> inputs;
  while (!args.Empty()) {
    const std::string word = args.Take();
    if (word == "-o" || word == "--output") {
      outputFolder = PathFromUtf8(args.TakeValue(word));
    } else if (ApplyTableFlag(word, args, settings)) {
    } else if (word.starts_with("-") && word != "-") {
      throw UsageError("unknown option " + word);
    } else {
      inputs.push_back(PathFromUtf8(word));
    }
  }
  if (outputFolder.empty()) throw UsageError("recombine needs an output folder: -o DIR");
  if (inputs.empty()) throw UsageError("recombine needs at least one tagged list");
  for (const fs::path& input : inputs) {
    std::error_code ec;
    if (!fs::is_regular_file(input, ec)) throw UsageError("no such file: " + Utf8Path(input));
  }

  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  if (ec) throw Error("cannot create " + Utf8Path(outputFolder) + ": " + ec.message());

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
