#include "run_choices.h"

#include <nlohmann/json.hpp>

#include "platform/error.h"
#include "platform/file_handle.h"

namespace lexmora {
namespace {

using nlohmann::json;

// A file this large is no file of ours: it is not read.
constexpr std::uintmax_t kSizeLimit = 64 * 1024;

template <typename Value>
void Take(const json& object, const char* key, Value& value) {
  const auto found = object.find(key);
  if (found == object.end()) return;
  if constexpr (std::is_same_v<Value, bool>) {
    if (found->is_boolean()) value = found->get<bool>();
  } else if constexpr (std::is_same_v<Value, int>) {
    if (found->is_number_integer()) {
      const auto number = found->get<long long>();
      if (number >= 0 && number <= kMaxTaggerJobs) value = static_cast<int>(number);
    }
  } else {
    if (found->is_string()) value = found->get<std::string>();
  }
}

}  // namespace

RunChoices ReadRunChoices(const std::filesystem::path& file) {
  RunChoices choices;
  std::string bytes;
  try {
    bytes = ReadRegularFileHead(file, kSizeLimit + 1);
  } catch (const Error&) {
    return choices;
  }
  if (bytes.size() > kSizeLimit) return choices;
  const json object = json::parse(bytes, nullptr, false);
  if (!object.is_object()) return choices;
  Take(object, "verticalText", choices.verticalText);
  Take(object, "lemmaSets", choices.lemmaSets);
  Take(object, "conllu", choices.conllu);
  Take(object, "keepParagraphs", choices.keepParagraphs);
  Take(object, "keepMarkup", choices.keepMarkup);
  Take(object, "includeSubfolders", choices.includeSubfolders);
  Take(object, "metadataTable", choices.metadataTable);
  Take(object, "tagSmallTextsTogether", choices.tagSmallTextsTogether);
  Take(object, "jobs", choices.jobs);
  Take(object, "batchTemplate", choices.batchTemplate);
  return choices;
}

void WriteRunChoices(const std::filesystem::path& file, const RunChoices& choices) {
  const json object = {
      {"verticalText", choices.verticalText},     {"lemmaSets", choices.lemmaSets},
      {"conllu", choices.conllu},                 {"keepParagraphs", choices.keepParagraphs},
      {"keepMarkup", choices.keepMarkup},         {"includeSubfolders", choices.includeSubfolders},
      {"metadataTable", choices.metadataTable},   {"tagSmallTextsTogether", choices.tagSmallTextsTogether},
      {"jobs", choices.jobs},                     {"batchTemplate", choices.batchTemplate},
  };
  // A name that is no UTF-8 (a path from an old disk) is kept readable rather than refused.
  WriteFileAtomically(file, object.dump(2, ' ', false, json::error_handler_t::replace) + "\n");
}

}  // namespace lexmora
