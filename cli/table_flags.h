#pragma once
// The flags that set up the tag table and the options, shared by every command that
// recombines. They start from the built-in table and apply in the order given.
#include <string>

#include "arguments.h"
#include "profiles/tag_transfer_table.h"
#include "transfer/transfer_tagged_list.h"

namespace lexmora::cli {

struct TableSettings {
  TagTransferTable table;
  TransferOptions options;
};

// If word is a table or option flag, applies it (taking its value from args) and
// returns true. Throws UsageError for an unknown tag or target word.
bool ApplyTableFlag(const std::string& word, Arguments& args, TableSettings& settings);

// The lines of --help that describe these flags.
extern const char* const kTableFlagsHelp;

}  // namespace lexmora::cli
