#include "table_flags.h"

#include "platform/code_page.h"
#include "platform/error.h"
#include "profiles/control_files.h"

namespace lexmora::cli {
namespace {

std::size_t RowOf(const TagTransferTable& table, const std::string& tagUtf8) {
  const std::size_t row = table.Find(AnsiFromUtf8(tagUtf8));
  if (row == table.Size()) throw UsageError("unknown tag '" + tagUtf8 + "': it is not in the table");
  return row;
}

std::string CheckedTarget(const std::string& word) {
  if (!IsTransferTarget(word)) {
    throw UsageError("unknown target '" + word +
                     "': use one of token, lemma, POS, token_POS, lemma_POS");
  }
  return word;
}

}  // namespace

const char* const kTableFlagsHelp =
    "  --profile FILE           take the table from a saved profile\n"
    "  --set TAG=TARGET         write tokens of TAG as TARGET (token, lemma, POS,\n"
    "                           token_POS or lemma_POS)\n"
    "  --all-to TARGET          set every tag to TARGET\n"
    "  --uncheck TAG            leave tokens of TAG out\n"
    "  --check TAG              write tokens of TAG again\n"
    "  --no-token-for-unknown   keep the lemma <UNKNOWN> instead of the token\n"
    "  --no-conserve-numbers    keep @card@, CARD and @ord@ instead of the number\n"
    "  --no-micro-for-bar       keep \"|\" between alternative lemmas instead of \"µ\"\n"
    "  Flags apply in the order given, starting from the built-in table (all tags\n"
    "  checked, all to lemma).\n";

bool ApplyTableFlag(const std::string& word, Arguments& args, TableSettings& settings) {
  TagTransferTable& table = settings.table;
  if (word == "--profile") {
    ListViewControl list;
    list.rows = table.Rows();
    LoadComponentFromFile(list, PathFromUtf8(args.TakeValue(word)));
    table.ReplaceRows(std::move(list.rows));
  } else if (word == "--set") {
    const std::string value = args.TakeValue(word);
    const std::size_t equals = value.rfind('=');
    if (equals == std::string::npos || equals == 0) {
      throw UsageError("--set needs TAG=TARGET, for example --set NN=token");
    }
    const std::string target = CheckedTarget(value.substr(equals + 1));
    table.SetTarget(RowOf(table, value.substr(0, equals)), target);
  } else if (word == "--all-to") {
    table.SetAllTargets(CheckedTarget(args.TakeValue(word)));
  } else if (word == "--uncheck") {
    table.SetChecked(RowOf(table, args.TakeValue(word)), false);
  } else if (word == "--check") {
    table.SetChecked(RowOf(table, args.TakeValue(word)), true);
  } else if (word == "--no-token-for-unknown") {
    settings.options.tokenForUnknown = false;
  } else if (word == "--no-conserve-numbers") {
    settings.options.conserveNumbers = false;
  } else if (word == "--no-micro-for-bar") {
    settings.options.microForBar = false;
  } else {
    return false;
  }
  return true;
}

}  // namespace lexmora::cli
