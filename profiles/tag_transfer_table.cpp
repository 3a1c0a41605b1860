#include "tag_transfer_table.h"

#include <algorithm>

#include "platform/code_page.h"

namespace lexmora {

bool IsTransferTarget(const std::string& word) {
  return std::ranges::any_of(kTransferTargets, [&](const char* t) { return word == t; });
}

const std::vector<std::string>& DefaultTags() {
  static const std::vector<std::string> tags = {
      "$(",     "$,",     "$.",    "ADJA",  "ADJD",   "ADV",    "APPO",   "APPR",  "APPRART",
      "APZR",   "ART",    "CARD",  "FM",    "ITJ",    "KOKOM",  "KON",    "KOUI",  "KOUS",
      "NE",     "NN",     "PAV",   "PDAT",  "PDS",    "PIAT",   "PIDAT",  "PIS",   "PPER",
      "PPOSAT", "PPOSS",  "PRELAT", "PRELS", "PRF",   "PTKA",   "PTKANT", "PTKNEG", "PTKVZ",
      "PTKZU",  "PWAT",   "PWAV",  "PWS",   "TRUNC",  "VAFIN",  "VAIMP",  "VAINF", "VAPP",
      "VMFIN",  "VMINF",  "VMPP",  "VVFIN", "VVIMP",  "VVINF",  "VVIZU",  "VVPP",  "XY"};
  return tags;
}

std::vector<TagRow> RowsWithUnknownTargets(const std::vector<TagRow>& rows) {
  std::vector<TagRow> unknown;
  for (const TagRow& row : rows) {
    if (row.checked && !row.target.empty() && !IsTransferTarget(row.target)) unknown.push_back(row);
  }
  return unknown;
}

std::string UnknownTargetsWarning(const std::vector<TagRow>& rows) {
  const std::vector<TagRow> unknown = RowsWithUnknownTargets(rows);
  if (unknown.empty()) return "";
  std::string named;
  for (std::size_t i = 0; i < unknown.size(); ++i) {
    if (i > 0) named += i + 1 == unknown.size() ? " and " : ", ";
    named += Utf8FromAnsi(unknown[i].tag) + " (target \"" + Utf8FromAnsi(unknown[i].target) + "\")";
  }
  const bool one = unknown.size() == 1;
  return "Tokens of " + named + " will be left out: " + (one ? "its target is" : "their targets are") +
         " none of token, lemma, POS, token_POS, lemma_POS.";
}

TagTransferTable::TagTransferTable() {
  for (const std::string& tag : DefaultTags()) rows_.push_back({tag, "lemma", true});
}

std::size_t TagTransferTable::Find(const std::string& tag) const {
  auto it = std::ranges::find(rows_, tag, &TagRow::tag);
  return static_cast<std::size_t>(it - rows_.begin());
}

void TagTransferTable::SetTarget(std::size_t row, const std::string& target) {
  rows_.at(row).target = target;
}

void TagTransferTable::SetChecked(std::size_t row, bool checked) { rows_.at(row).checked = checked; }

void TagTransferTable::SetAllTargets(const std::string& target) {
  for (TagRow& row : rows_) row.target = target;
}

void TagTransferTable::CheckAll() {
  for (TagRow& row : rows_) row.checked = true;
}

void TagTransferTable::UncheckAll() {
  for (TagRow& row : rows_) row.checked = false;
}

void TagTransferTable::ReplaceRows(std::vector<TagRow> rows) {
  rows_ = std::move(rows);
  std::ranges::stable_sort(rows_, {}, &TagRow::tag);
}

}  // namespace lexmora
