#pragma once
// What every command shares about its words: the error for a command line that cannot be
// carried out, and the checks CLI11 makes of file names and numbers as it parses.
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace CLI {
class Validator;
}

namespace lexmora::cli {

// A command line that cannot be carried out as given: exit code 2, nothing written. The
// message is what the user sees after "lexmora-cli: ".
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// For a file or folder: the empty word names none ("" would mean the current folder to
// some calls and nothing to others), so it is refused with the argument's name.
CLI::Validator NonEmpty();

// For a count: decimal digits only (no sign, blank, fraction, exponent, "0x" or octal
// reading), from min to max. The word is rewritten as its plain decimal form, which
// CLI11's own conversion then reads as the same number.
CLI::Validator WholeNumber(long long min, long long max);

// ShownOnOneLine, quoted unless asked not to: how the command line shows a name or message.
std::string Shown(const std::string& text, bool quoted = true);

// The manifest --from-run names: a run's list folder (its lexmora-run.json) or the
// manifest itself. UsageError when there is none.
nlohmann::json ManifestFromRun(const std::string& fromRun);

}  // namespace lexmora::cli
