#pragma once
// What the commands that write texts say of tags the table does not have: a line a list
// on standard error, or with --quiet one line for all lists at the end, and a hint at
// --allow-unknown-tags when lists failed for their tags.
#include <cstddef>
#include <string>

#include "transfer/tag_tally.h"

namespace lexmora::cli {

class UnknownTagsReport {
 public:
  // leftOut: the tokens are left out of a text (recombining), not written as they stand
  // (the corpus formats).
  UnknownTagsReport(bool quiet, bool leftOut) : quiet_(quiet), leftOut_(leftOut) {}

  // The line for a list (its name as shown) with such tags, "" when it has none or
  // under --quiet (then it is added to the end's line).
  std::string List(const std::string& shownName, const TagTally& tags);
  // A list failed for its tags (TagsNotTheTablesError).
  void Failed() { ++failed_; }
  // The lines for the end: under --quiet the one for all lists, and the hint; "" when
  // there is nothing to say.
  std::string End() const;

 private:
  std::string Words(const TagTally& tags) const;

  bool quiet_;
  bool leftOut_;
  TagTally all_;
  std::size_t lists_ = 0;
  std::size_t failed_ = 0;
};

}  // namespace lexmora::cli
