/*
 * Words the messages about tags missing from the table and keeps the totals behind them. Each
 * list's tally goes through List, which adds it to a running sum; End reads that sum and the count
 * of failed lists, so it belongs after the last list.
 */
#include "unknown_tags.h"

#include "arguments.h"

namespace lexmora::cli {
namespace {

std::string Tokens(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " token" : " tokens"); }

}  // namespace

std::string UnknownTagsReport::Words(const TagTally& tags) const {
  const std::uint64_t tokens = tags.NotInTableTokens();
  const std::string count = Tokens(tokens);
  // The number of tokens decides the wording, not the number of different tags: one tag met twice
  // reads "2 tokens" and "their tags".
  if (tokens == 1) {
    return (leftOut_ ? count + " left out, its tag is not in the table: "
                     : count + " with a tag not in the table, written as it stands: ") +
           Shown(TagsWithCounts(tags), false);
  }
  return (leftOut_ ? count + " left out, their tags are not in the table: "
                   : count + " with tags not in the table, written as they stand: ") +
         Shown(TagsWithCounts(tags), false);
}

std::string UnknownTagsReport::List(const std::string& shownName, const TagTally& tags) {
  if (tags.notInTable.empty()) return "";
  // Summed before the quiet test, because End needs the totals exactly when this returns no line.
  all_ += tags;
  ++lists_;
  if (quiet_) return "";
  return shownName + ": " + Words(tags);
}

std::string UnknownTagsReport::End() const {
  std::string lines;
  if (quiet_ && lists_ > 0) {
    lines += "lexmora-cli: " + std::to_string(lists_) + (lists_ == 1 ? " list: " : " lists: ") + Words(all_) + "\n";
  }
  // The hint comes with or without --quiet.
  if (failed_ > 0) {
    lines += "lexmora-cli: " + std::to_string(failed_) + (failed_ == 1 ? " list" : " lists") +
             " failed for tags not in the table; --allow-unknown-tags writes " + (failed_ == 1 ? "it" : "them") +
             " all the same\n";
  }
  return lines;
}

}  // namespace lexmora::cli
