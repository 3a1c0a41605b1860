#pragma once
// The flags that set up the tag table and the transfer options, shared by every command
// that recombines. They start from the built-in table and apply in the order given, so
// "--profile P --set NN=token" changes the profile's table and "--set NN=token --profile
// P" does not.
#include "profiles/tag_transfer_table.h"
#include "transfer/transfer_tagged_list.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace lexmora::cli {

struct TableSettings {
  TagTransferTable table;
  TransferOptions options;
};

class TableFlags {
 public:
  // Adds the flags to command, in a group of their own. The command keeps pointers into
  // this object, so it must live as long as the command and stay where it is.
  explicit TableFlags(CLI::App& command);
  TableFlags(const TableFlags&) = delete;
  TableFlags& operator=(const TableFlags&) = delete;

  // The table and options made by the flags the command line gave, once it is parsed.
  // Throws UsageError for an unknown tag or target word, Error for a profile that
  // cannot be read.
  TableSettings Settings() const;

 private:
  CLI::App& command_;
  CLI::Option* profile_;
  CLI::Option* set_;
  CLI::Option* allTo_;
  CLI::Option* uncheck_;
  CLI::Option* check_;
  bool noTokenForUnknown_ = false;
  bool noConserveNumbers_ = false;
  bool noMicroForBar_ = false;
};

// Prints the warning of UnknownTargetsWarning on stderr when the table has such rows.
void WarnOfUnknownTargets(const TagTransferTable& table);

}  // namespace lexmora::cli
