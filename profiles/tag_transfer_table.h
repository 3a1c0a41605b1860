#pragma once
// The tag transfer table: for every STTS tag the form in which its tokens are written
// and whether they are written at all. Rows are kept sorted by tag (plain byte order,
// stable, so equal tags keep the order in which they came).
#include <cstddef>
#include <string>
#include <vector>

#include "tag_row.h"

namespace lexmora {

class TagTransferTable {
 public:
  // The 54 STTS tags, every target "lemma", every row checked.
  TagTransferTable();

  const std::vector<TagRow>& Rows() const { return rows_; }
  std::size_t Size() const { return rows_.size(); }

  // Index of the first row with this tag, or Size() when there is none.
  std::size_t Find(const std::string& tag) const;

  void SetTarget(std::size_t row, const std::string& target);
  void SetChecked(std::size_t row, bool checked);
  void SetAllTargets(const std::string& target);
  void CheckAll();
  void UncheckAll();
  // Replaces every row (a profile load); the rows are sorted afterwards.
  void ReplaceRows(std::vector<TagRow> rows);

 private:
  std::vector<TagRow> rows_;
};

// The 54 tags of the table as delivered, in display order.
const std::vector<std::string>& DefaultTags();

// The checked rows whose target is neither empty nor one of the five words, in the order
// given. Their tokens are left out of the running text as surely as those of an unchecked
// row, which is rarely what the maker of the profile meant ("lemmX" for "lemma").
std::vector<TagRow> RowsWithUnknownTargets(const std::vector<TagRow>& rows);

// A warning (UTF-8, one line) that names the tags of RowsWithUnknownTargets with their
// targets and says that their tokens will be left out; empty when there are none.
std::string UnknownTargetsWarning(const std::vector<TagRow>& rows);

}  // namespace lexmora
