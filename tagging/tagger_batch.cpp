#include "tagger_batch.h"

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/text_file.h"

namespace lexmora {

std::string TaggerFolder(const std::string& taggerPath) {
  const std::size_t separator = taggerPath.rfind(PathSeparator());
  return separator == std::string::npos ? std::string() : taggerPath.substr(0, separator);
}

std::string TaggerRoot(const std::string& taggerPath) {
  // Paths are UTF-8: four characters may be more than four bytes.
  std::string root = TaggerFolder(taggerPath);
  auto isContinuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  for (int cut = 0; cut < 4 && !root.empty(); ++cut) {
    while (!root.empty() && isContinuation(root.back())) root.pop_back();
    if (!root.empty()) root.pop_back();
  }
  return root;
}

std::vector<std::string> TaggerBatchLines(const std::string& shortRootAnsi,
                                          const std::vector<std::string>& templateLines) {
  std::vector<std::string> lines = {"@echo off", "set TAGDIR=" + shortRootAnsi};
  lines.insert(lines.end(), templateLines.begin(), templateLines.end());
  return lines;
}

std::optional<std::filesystem::path> WriteTaggerBatch(const std::string& taggerPath,
                                                      const std::string& language,
                                                      const std::filesystem::path& templatePath) {
  if (language != kLanguage) return std::nullopt;
  const TextFile batchTemplate = ReadTextFile(templatePath);
  const std::string shortRoot = ShortPathOf(TaggerRoot(taggerPath));
  const std::filesystem::path batch =
      PathFromUtf8(TaggerFolder(taggerPath) + PathSeparator() + kBatchName);
  WriteTextLines(batch, TaggerBatchLines(AnsiFromUtf8(shortRoot), batchTemplate.lines));
  return batch;
}

void DeleteTaggerBatch(const std::filesystem::path& batch) {
  std::error_code ignored;
  std::filesystem::remove(batch, ignored);
}

}  // namespace lexmora
