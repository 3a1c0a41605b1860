// lexmora-cli stats: what tagged lists hold, per tag, and which of their tags the table
// does not know; optionally their most frequent tokens, lemmas or lemma_POS.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/terminal.h"
#include "tagging/list_stats.h"
#include "transfer/replace_all_text.h"
#include "transfer/transfer_tagged_list.h"
#include "table_flags.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

namespace {

using Frequencies = std::unordered_map<std::string, std::uint64_t>;
using Frequency = std::pair<std::string, std::uint64_t>;

// Everything counted over all lists, every text in UTF-8.
struct StatsReport {
  std::size_t lists = 0;
  ListStats stats;
  std::map<std::string, TagCounts> notInTable;
  std::string frequencyOf;  // empty: no frequency list
  long long top = 0;        // 0: all
  std::size_t distinct = 0;
  std::vector<Frequency> frequencies;  // the first `top`, by count descending, then by text
};

// What a frequency list counts of a line: its token, or its lemma as the recombination
// resolves it ("<unknown>" and "@card@" replaced by the token as the options say). A
// lemma_POS is kept as tag TAB lemma (no tag holds a TAB) until it is shown. The "|" of a
// lemma becomes "µ" only when shown: which bytes "µ" has depends on the list's encoding,
// known after the list is read.
std::string FrequencyKey(const TaggedLine& line, const std::string& of, const TransferOptions& options) {
  if (of == "token") return std::string(line.token);
  TransferOptions barsKept = options;
  barsKept.microForBar = false;
  if (of == "lemma") return ResolveLemma(line, barsKept);
  std::string key(line.pos);
  key += '\t';
  key += ResolveLemma(line, barsKept);
  return key;
}

// A key of FrequencyKey as the frequency list shows it, in UTF-8.
std::string ShownKey(const std::string& key, const std::string& of, const TransferOptions& options, bool utf8) {
  const auto utf8Of = [&](std::string_view text) { return utf8 ? std::string(text) : Utf8FromAnsi(text); };
  const auto lemmaOf = [&](std::string_view lemma) {
    return options.microForBar ? ReplaceAllText(utf8Of(lemma), "|", kMicroSignUtf8) : utf8Of(lemma);
  };
  if (of == "token") return utf8Of(key);
  if (of == "lemma") return lemmaOf(key);
  const std::size_t tab = key.find('\t');
  return lemmaOf(std::string_view(key).substr(tab + 1)) + "_" + utf8Of(std::string_view(key).substr(0, tab));
}

// The tags of --exclude-tags, each value a list separated by commas. A tag that ends in a
// comma (STTS "$,") is written with it and one more comma before the next tag, or alone
// or last as it is: "$.,$,,$(" is "$.", "$," and "$(". So an empty item adds a comma to
// the tag before it.
std::vector<std::string> ExcludedTags(const std::vector<std::string>& values) {
  std::vector<std::string> tags;
  for (const std::string& value : values) {
    std::size_t first = tags.size();
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = value.find(',', from);
      const std::string item = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (!item.empty()) {
        tags.push_back(item);
      } else if (tags.size() > first) {
        tags.back() += ',';
      } else if (comma != std::string::npos || from > 0) {
        throw UsageError("--exclude-tags " + value + ": a tag cannot begin with a comma");
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (tags.size() == first) throw UsageError("--exclude-tags: names no tag");
  }
  return tags;
}

// The excluded tags as the list may write them: UTF-8 and ANSI.
using TagSet = std::set<std::string, std::less<>>;
TagSet ExcludedTagForms(const std::vector<std::string>& tags) {
  TagSet forms;
  for (const std::string& tag : tags) {
    forms.insert(tag);
    forms.insert(AnsiFromUtf8(tag));
  }
  return forms;
}

bool HasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Utf8Of(std::string_view text, bool utf8) { return utf8 ? std::string(text) : Utf8FromAnsi(text); }

// Counts one list into the report. The list is read a second time only where its encoding
// shows, that is for the frequencies or for a tag outside ASCII: a list that is not valid
// UTF-8 is ANSI.
void AddList(const fs::path& path, const std::string& frequencyOf, const TransferOptions& options,
             const TagSet& excluded, ListStats& stats, Frequencies& frequencies) {
  const ListStats counted = CountTaggedList(path);
  const bool tagsAscii =
      std::none_of(counted.byTag.begin(), counted.byTag.end(), [](const auto& tag) { return HasNonAscii(tag.first); });
  bool utf8 = true;
  Frequencies own;
  if (!frequencyOf.empty() || !tagsAscii) {
    ForEachTaggedLine(path, [&](const TaggedLine& line) {
      utf8 = utf8 && IsValidUtf8(line.token) && IsValidUtf8(line.pos) && IsValidUtf8(line.lemma);
      if (!frequencyOf.empty() && IsTokenLine(line) && !excluded.contains(line.pos)) {
        ++own[FrequencyKey(line, frequencyOf, options)];
      }
    });
  }
  ListStats converted;
  converted.total = counted.total;
  converted.markupLines = counted.markupLines;
  for (const auto& [tag, counts] : counted.byTag) converted.byTag.emplace(Utf8Of(tag, utf8), counts);
  stats += converted;
  for (auto& [key, count] : own) frequencies[ShownKey(key, frequencyOf, options, utf8)] += count;
}

std::vector<Frequency> MostFrequent(const Frequencies& frequencies, long long top) {
  std::vector<Frequency> sorted(frequencies.begin(), frequencies.end());
  const auto byCountThenText = [](const Frequency& a, const Frequency& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  const std::size_t keep =
      top == 0 ? sorted.size() : std::min(sorted.size(), static_cast<std::size_t>(top));
  std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(keep), sorted.end(), byCountThenText);
  sorted.resize(keep);
  return sorted;
}

// The rows the table uses, their tags in UTF-8 like the counted ones.
std::vector<TagRow> Utf8Rows(const TagTransferTable& table) { return RulesForUtf8(table.Rows(), {}).rows; }

void Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw Error("standard output cannot be written");
}

// A TAB inside a field (a lemma keeps the TABs after the second) would shift the columns.
std::string WithoutTabs(std::string text) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

// --- TSV: kind TAB text TAB tokens TAB unknown_lemmas, one header line.

void PrintTsv(const StatsReport& report) {
  std::string out = "kind\ttext\ttokens\tunknown_lemmas\n";
  auto row = [&](const std::string& kind, const std::string& text, std::uint64_t tokens, const std::string& unknown) {
    out += kind + '\t' + WithoutTabs(text) + '\t' + std::to_string(tokens) + '\t' + unknown + '\n';
  };
  for (const auto& [tag, counts] : report.stats.byTag) row("tag", tag, counts.tokens, std::to_string(counts.unknownLemmas));
  row("total", "", report.stats.total.tokens, std::to_string(report.stats.total.unknownLemmas));
  row("markup_lines", "", report.stats.markupLines, "");
  for (const auto& [tag, counts] : report.notInTable) {
    row("not_in_table", tag, counts.tokens, std::to_string(counts.unknownLemmas));
  }
  for (const auto& [text, count] : report.frequencies) row(report.frequencyOf, text, count, "");
  Print(out);
}

// --- JSON: one object.

void PrintJson(const StatsReport& report) {
  using Json = nlohmann::ordered_json;
  Json json = {{"lists", report.lists},
               {"tokens", report.stats.total.tokens},
               {"unknown_lemmas", report.stats.total.unknownLemmas},
               {"markup_lines", report.stats.markupLines},
               {"tags", Json::array()},
               {"not_in_table", Json::array()}};
  for (const auto& [tag, counts] : report.stats.byTag) {
    json["tags"].push_back({{"tag", tag}, {"tokens", counts.tokens}, {"unknown_lemmas", counts.unknownLemmas}});
  }
  for (const auto& [tag, counts] : report.notInTable) {
    json["not_in_table"].push_back({{"tag", tag},
                                    {"tokens", counts.tokens},
                                    {"unknown_lemmas", counts.unknownLemmas},
                                    {"written_as", "nothing"}});
  }
  if (!report.frequencyOf.empty()) {
    Json entries = Json::array();
    for (const auto& [text, count] : report.frequencies) entries.push_back({{"text", text}, {"count", count}});
    json["frequencies"] = {
        {"of", report.frequencyOf}, {"top", report.top}, {"distinct", report.distinct}, {"entries", entries}};
  }
  Print(json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// --- The aligned table, for a reader at a terminal.

// Characters, not bytes, so that "für" takes three columns.
std::size_t Width(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first column left-aligned, the others (numbers) right-aligned, two blanks between.
std::string Aligned(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  for (const auto& row : rows) {
    widths.resize(std::max(widths.size(), row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string padding(widths[i] - Width(row[i]), ' ');
      if (i > 0) line += "  ";
      line += i == 0 ? row[i] + padding : padding + row[i];
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
  }
  return out;
}

std::vector<std::string> TagCells(const std::string& tag, const TagCounts& counts) {
  return {tag.empty() ? "(no tag)" : WithoutTabs(tag), std::to_string(counts.tokens),
          std::to_string(counts.unknownLemmas)};
}

void PrintTable(const StatsReport& report) {
  const std::vector<std::string> header = {"Tag", "Tokens", "Unknown lemmas"};
  std::vector<std::vector<std::string>> tags = {header};
  for (const auto& [tag, counts] : report.stats.byTag) tags.push_back(TagCells(tag, counts));
  tags.push_back({"Total", std::to_string(report.stats.total.tokens), std::to_string(report.stats.total.unknownLemmas)});
  std::string out = Aligned(tags);
  out += "\nMarkup lines (not tokens, such as <SNIP>): " + std::to_string(report.stats.markupLines) + "\n";

  out += '\n';
  if (report.notInTable.empty()) {
    out += "Every tag is in the table.\n";
  } else {
    out += "Not in the table (the recombination writes nothing for their tokens):\n";
    std::vector<std::vector<std::string>> missing = {header};
    for (const auto& [tag, counts] : report.notInTable) missing.push_back(TagCells(tag, counts));
    out += Aligned(missing);
  }

  if (!report.frequencyOf.empty()) {
    const std::string what = report.frequencyOf == "token" ? "Token" : report.frequencyOf == "lemma" ? "Lemma" : "lemma_POS";
    out += "\nBy frequency, " + std::to_string(report.frequencies.size()) + " of " + std::to_string(report.distinct) +
           " distinct:\n";
    std::vector<std::vector<std::string>> frequencies = {{what, "Count"}};
    for (const auto& [text, count] : report.frequencies) frequencies.push_back({WithoutTabs(text), std::to_string(count)});
    out += Aligned(frequencies);
  }
  Print(out);
}

}  // namespace

int StatsCommand(const StatsWords& words, const TableSettings& settings) {
  for (const std::string& list : words.lists) {
    std::error_code ec;
    const fs::path path = PathFromUtf8(list);
    if (!fs::is_regular_file(path, ec)) {
      throw UsageError((fs::exists(path, ec) ? "not a file: " : "no such file: ") + list);
    }
  }
  WarnOfUnknownTargets(settings.table);

  StatsReport report;
  report.lists = words.lists.size();
  report.frequencyOf = words.frequencyOf;
  report.top = words.top;
  Frequencies frequencies;
  const TagSet excluded = ExcludedTagForms(ExcludedTags(words.excludeTags));
  for (const std::string& list : words.lists) {
    AddList(PathFromUtf8(list), words.frequencyOf, settings.options, excluded, report.stats, frequencies);
  }
  report.notInTable = TagsNotInTable(report.stats, Utf8Rows(settings.table));
  report.distinct = frequencies.size();
  report.frequencies = MostFrequent(frequencies, words.top);

  UseBinaryStandardStreams();  // "\n" on every system, as TSV and JSON readers expect
  const std::string format = words.format.empty() ? (IsTerminal(stdout) ? "table" : "tsv") : words.format;
  if (format == "json") {
    PrintJson(report);
  } else if (format == "tsv") {
    PrintTsv(report);
  } else {
    PrintTable(report);
  }
  if (std::fflush(stdout) != 0) throw Error("standard output cannot be written");
  return 0;
}

}  // namespace lexmora::cli
