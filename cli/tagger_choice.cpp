#include "tagger_choice.h"

#include <filesystem>

#include "arguments.h"
#include "platform/error.h"

namespace lexmora::cli {

std::string TaggerPathFor(const std::string& given) {
  if (given.empty()) {
    throw UsageError("no tagger given: use --tagger PATH (the tree-tagger program in the bin "
                     "folder of a TreeTagger installation)");
  }
  return Utf8Path(std::filesystem::absolute(PathFromUtf8(given)));
}

}  // namespace lexmora::cli
