#include "run_choices_plan.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/process.h"
#include "group_plan.h"
#include "source_files.h"
#include "text_metadata.h"

namespace lexmora {

int DefaultTaggerJobs() { return std::clamp(UsableProcessorCount(), 1, kMaxTaggerJobs); }

std::vector<std::string> ApplyRunChoices(const RunChoices& choices, CorpusRunInputs& inputs) {
  inputs.jobs = choices.jobs > 0 ? std::min(choices.jobs, kMaxTaggerJobs) : DefaultTaggerJobs();
  // Small texts together: in groups as the tagger's start-up calls for, as --files-per-call auto.
  inputs.filesPerCall = choices.tagSmallTextsTogether ? static_cast<int>(kFilesPerCallAuto) : 1;
  inputs.keepParagraphs = choices.keepParagraphs;
  if (choices.includeSubfolders) inputs.files = ListSourceFilesBelow(inputs.sourceFolder, inputs.targetFolder);
  if (inputs.mode != RunMode::kRecombining) return {};
  // What recombining writes: the text always, as the window always has, and the formats.
  inputs.options.keepMarkup = choices.keepMarkup;
  inputs.formats = {OutputFormat::kText};
  if (choices.verticalText) inputs.formats.push_back(OutputFormat::kVerticalText);
  if (choices.conllu) inputs.formats.push_back(OutputFormat::kConllu);
  inputs.lemmaSets = choices.verticalText && choices.lemmaSets;
  if (choices.metadataTable.empty() || inputs.formats.size() == 1) return {};
  TextMetadata metadata = ReadTextMetadata(PathFromUtf8(choices.metadataTable), inputs.files);
  inputs.metadata = TakeRowsOf(metadata, inputs.files);
  return std::move(metadata.problems);
}

}  // namespace lexmora
