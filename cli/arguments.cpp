/*
 * Checks single words of the command line and makes outside text fit to print on one line. The two
 * validators are run by CLI11 as it parses: they return an empty string for a good word and the
 * message for a bad one. ManifestFromRun reads a file instead and reports by throwing UsageError,
 * with the path passed through Shown. No state is kept between calls.
 */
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
        // from_chars refuses a plus sign or a blank itself but reads a minus, hence the test for
        // '-'. Without stop == end, "12x" would pass as 12.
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
  std::string escaped;
  bool plain = true;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8CharacterLength(text, i);
    const auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080..U+009F, 0xC2 0x80..0x9F) steer terminals as C0 ones do.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if ((length > 1 && !c1) || (length == 1 && byte >= 0x20 && byte != 0x7F)) {
      if (quoted && (byte == '"' || byte == '\\')) escaped += '\\';
      escaped.append(text, i, length);
      i += length;
      continue;
    }
    plain = false;
    if (c1) {
      escaped += "\\u00" + EscapedByte(static_cast<unsigned char>(text[i + 1])).substr(2);
      i += 2;
      continue;
    }
    switch (byte) {
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default: escaped += EscapedByte(byte);
    }
    ++i;
  }
  // Only an escaped control or byte clears plain, so a"b comes back unchanged; the backslashes
  // before quotes matter only inside added quotes.
  if (plain) return text;
  return quoted ? '"' + escaped + '"' : escaped;
}

nlohmann::json ManifestFromRun(const std::string& fromRun) {
  std::filesystem::path manifestFile = PathFromUtf8(fromRun);
  std::error_code ec;
  // With an error code, a path that does not exist counts as no folder instead of throwing, and
  // ReadManifest gets it as given.
  if (std::filesystem::is_directory(manifestFile, ec)) manifestFile /= kManifestName;
  nlohmann::json run = ReadManifest(manifestFile);
  if (run.is_null()) throw UsageError("--from-run: no run manifest in " + Shown(Utf8Path(manifestFile)));
  return run;
}

}  // namespace lexmora::cli
