#include "arguments.h"

#include "platform/code_page.h"
#include "tagging/run_manifest.h"

#include <CLI/CLI.hpp>
#include <charconv>

namespace lexmora::cli {

CLI::Validator NonEmpty() {
  return CLI::Validator(
      [](const std::string& word) { return word.empty() ? std::string("must not be empty") : ""; }, "",
      "NonEmpty");
}

CLI::Validator WholeNumber(long long min, long long max) {
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
      [min, max, range](std::string& word) {
        long long value = 0;
        const char* end = word.data() + word.size();
        const auto [stop, error] = std::from_chars(word.data(), end, value);
        const bool digitsOnly = !word.empty() && word.front() != '-' && stop == end;
        if (!digitsOnly || error != std::errc() || value < min || value > max) {
          return "'" + word + "' is not a whole number from " + range;
        }
        word = std::to_string(value);
        return std::string();
      },
      "", "WholeNumber");
}

std::string Shown(const std::string& text, bool quoted) {
  const std::string escaped = ControlsEscaped(text);
  if (escaped == text) return text;
  return quoted ? '"' + ControlsEscaped(text, true) + '"' : escaped;
}

nlohmann::json ManifestFromRun(const std::string& fromRun) {
  std::filesystem::path manifestFile = PathFromUtf8(fromRun);
  std::error_code ec;
  if (std::filesystem::is_directory(manifestFile, ec)) manifestFile /= kManifestName;
  nlohmann::json run = ReadManifest(manifestFile);
  if (run.is_null()) throw UsageError("--from-run: no run manifest in " + Shown(Utf8Path(manifestFile)));
  return run;
}

}  // namespace lexmora::cli
