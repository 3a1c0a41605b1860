#include "table_flags.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>

#include "arguments.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "profiles/control_files.h"

namespace lexmora::cli {
namespace {

constexpr const char* kGroup =
    "Table flags, applied in the order given to the built-in table (all tags checked, all to lemma)";

std::size_t RowOf(const TagTransferTable& table, const std::string& tagUtf8) {
  const std::size_t row = table.Find(AnsiFromUtf8(tagUtf8));
  if (row == table.Size()) throw UsageError("unknown tag '" + tagUtf8 + "': it is not in the table");
  return row;
}

std::string CheckedTarget(const std::string& word) {
  if (!IsTransferTarget(word)) {
    throw UsageError("unknown target '" + word + "': use one of token, lemma, POS, token_POS, lemma_POS");
  }
  return word;
}

// An option that may be given any number of times, one value each time; its values are
// taken in the command line's order by Settings.
CLI::Option* AddRepeatable(CLI::App& command, const std::string& name, const std::string& value,
                           const std::string& help) {
  return command.add_option(name, help)
      ->type_name(value)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->group(kGroup);
}

}  // namespace

TableFlags::TableFlags(CLI::App& command) : command_(command) {
  profile_ =
      AddRepeatable(command, "--profile", "FILE", "take the table from a saved profile")->check(NonEmpty());
  set_ = AddRepeatable(command, "--set", "TAG=TARGET",
                       "write tokens of TAG as TARGET (token, lemma, POS, token_POS or lemma_POS)");
  allTo_ = AddRepeatable(command, "--all-to", "TARGET", "set every tag to TARGET");
  uncheck_ = AddRepeatable(command, "--uncheck", "TAG", "leave tokens of TAG out");
  check_ = AddRepeatable(command, "--check", "TAG", "write tokens of TAG again");
  command
      .add_flag("--no-token-for-unknown", noTokenForUnknown_, "keep the lemma <UNKNOWN> instead of the token")
      ->group(kGroup);
  command
      .add_flag("--no-conserve-numbers", noConserveNumbers_,
                "keep @card@, CARD and @ord@ instead of the number")
      ->group(kGroup);
  command
      .add_flag("--no-micro-for-bar", noMicroForBar_,
                "keep \"|\" between alternative lemmas instead of \"µ\"")
      ->group(kGroup);
}

TableSettings TableFlags::Settings() const {
  TableSettings settings;
  TagTransferTable& table = settings.table;
  // CLI11 keeps each option's values apart; the parse order tells which came when.
  std::map<const CLI::Option*, std::size_t> used;
  for (const CLI::Option* option : command_.parse_order()) {
    const std::vector<std::string>& values = option->results();
    const std::size_t index = used[option]++;
    if (index >= values.size()) continue;  // a flag without a value
    const std::string& value = values[index];
    if (option == profile_) {
      ListViewControl list;
      list.rows = table.Rows();
      LoadComponentFromFile(list, PathFromUtf8(value));
      table.ReplaceRows(std::move(list.rows));
    } else if (option == set_) {
      const std::size_t equals = value.rfind('=');
      if (equals == std::string::npos || equals == 0) {
        throw UsageError("--set needs TAG=TARGET, for example --set NN=token");
      }
      const std::string target = CheckedTarget(value.substr(equals + 1));
      table.SetTarget(RowOf(table, value.substr(0, equals)), target);
    } else if (option == allTo_) {
      table.SetAllTargets(CheckedTarget(value));
    } else if (option == uncheck_) {
      table.SetChecked(RowOf(table, value), false);
    } else if (option == check_) {
      table.SetChecked(RowOf(table, value), true);
    }
  }
  settings.options.tokenForUnknown = !noTokenForUnknown_;
  settings.options.conserveNumbers = !noConserveNumbers_;
  settings.options.microForBar = !noMicroForBar_;
  return settings;
}

void WarnOfUnknownTargets(const TagTransferTable& table) {
  const std::string warning = UnknownTargetsWarning(table.Rows());
  if (!warning.empty()) std::fprintf(stderr, "lexmora-cli: warning: %s\n", warning.c_str());
}

}  // namespace lexmora::cli
