// lexmora-cli stats: what tagged lists hold, per tag, and which of their tags the table
// does not know; how many distinct tokens or lemmas they have; optionally their most
// frequent tokens, lemmas, lemma_POS or lemma and tag pairs. All lists together and, with
// --by-text, each list apart. The counting is the engine's (CountCorpus); this file
// gathers the lists from the command line and prints what it counted.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "platform/error.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "tagging/corpus_stats.h"
#include "tagging/run_manifest.h"
#include "table_flags.h"

namespace lexmora::cli {
namespace fs = std::filesystem;

namespace {

using Section = StatsSection;
using Frequency = FrequencyEntry;

// What the printers show besides the counts.
struct StatsReport {
  std::size_t lists = 0;
  std::string frequencyOf;  // empty: no frequency list
  std::string typesOf;      // what types are distinct entries of: the --freq word, else token
  bool excluding = false;   // --exclude-tags named tags
  long long top = 0;        // 0: all
  bool byText = false;
  Section all;
  std::vector<Section> texts;  // with --by-text, one a list in the order given
};

void Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) throw Error("standard output cannot be written");
}

// A TAB inside a field (a lemma keeps the TABs after the second) would shift the columns.
std::string WithoutTabs(std::string text) {
  std::replace(text.begin(), text.end(), '\t', ' ');
  return text;
}

// Types per token counted, with `digits` decimals; empty for no token.
std::string Ratio(const Section& section, int digits) {
  if (section.counted == 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(section.types) / static_cast<double>(section.counted));
  return text;
}

// --- TSV: kind TAB text TAB tokens TAB unknown_lemmas, one header line; with --by-text a
// first column with the list (empty for all lists together) and the types. The lemma+tag
// list is a table of its own: lemma TAB tag TAB count.

void AddTsvRows(std::string& out, const Section& section, const StatsReport& report) {
  const std::string list = report.byText ? Shown(section.list, false) + '\t' : "";
  auto row = [&](const std::string& kind, const std::string& text, const std::string& tokens, const std::string& unknown) {
    out += list + kind + '\t' + WithoutTabs(text) + '\t' + tokens + '\t' + unknown + '\n';
  };
  const auto number = [](std::uint64_t n) { return std::to_string(n); };
  for (const auto& [tag, counts] : section.stats.byTag) row("tag", tag, number(counts.tokens), number(counts.unknownLemmas));
  row("total", "", number(section.stats.total.tokens), number(section.stats.total.unknownLemmas));
  row("markup_lines", "", number(section.stats.markupLines), "");
  if (report.byText) {
    row("types", report.typesOf, number(section.types), "");
    row("hapax", report.typesOf, number(section.hapax), "");
    row("type_token_ratio", report.typesOf, Ratio(section, 6), "");
  }
  for (const auto& [tag, counts] : section.notInTable) {
    row("not_in_table", tag, number(counts.tokens), number(counts.unknownLemmas));
  }
  for (const Frequency& entry : section.frequencies) row(report.frequencyOf, entry.text, number(entry.count), "");
}

void AddLemmaTagTsvRows(std::string& out, const Section& section, const StatsReport& report) {
  const std::string list = report.byText ? Shown(section.list, false) + '\t' : "";
  for (const Frequency& entry : section.frequencies) {
    out += list + WithoutTabs(entry.text) + '\t' + entry.tag + '\t' + std::to_string(entry.count) + '\n';
  }
}

void PrintTsv(const StatsReport& report) {
  const bool lemmaTag = report.frequencyOf == "lemma+tag";
  std::string out = report.byText ? "list\t" : "";
  out += lemmaTag ? "lemma\ttag\tcount\n" : "kind\ttext\ttokens\tunknown_lemmas\n";
  const auto add = lemmaTag ? AddLemmaTagTsvRows : AddTsvRows;
  for (const Section& text : report.texts) add(out, text, report);
  add(out, report.all, report);
  Print(out);
}

// --- JSON: one object; with --by-text also the types, and an object a list under by_text.

using Json = nlohmann::ordered_json;

Json SectionJson(const Section& section, const StatsReport& report) {
  Json json = {{"tokens", section.stats.total.tokens},
               {"unknown_lemmas", section.stats.total.unknownLemmas},
               {"markup_lines", section.stats.markupLines},
               {"tags", Json::array()},
               {"not_in_table", Json::array()}};
  for (const auto& [tag, counts] : section.stats.byTag) {
    json["tags"].push_back({{"tag", tag}, {"tokens", counts.tokens}, {"unknown_lemmas", counts.unknownLemmas}});
  }
  for (const auto& [tag, counts] : section.notInTable) {
    json["not_in_table"].push_back({{"tag", tag},
                                    {"tokens", counts.tokens},
                                    {"unknown_lemmas", counts.unknownLemmas},
                                    {"written_as", "nothing"}});
  }
  if (report.byText) {
    json["types"] = {{"of", report.typesOf},
                     {"tokens", section.counted},
                     {"types", section.types},
                     {"hapax", section.hapax},
                     {"ratio", section.counted == 0 ? Json(nullptr)
                                                    : Json(static_cast<double>(section.types) /
                                                           static_cast<double>(section.counted))}};
  }
  if (!report.frequencyOf.empty()) {
    Json entries = Json::array();
    for (const Frequency& entry : section.frequencies) {
      if (report.frequencyOf == "lemma+tag") {
        entries.push_back({{"lemma", entry.text}, {"tag", entry.tag}, {"count", entry.count}});
      } else {
        entries.push_back({{"text", entry.text}, {"count", entry.count}});
      }
    }
    json["frequencies"] = {
        {"of", report.frequencyOf}, {"top", report.top}, {"distinct", section.types}, {"entries", entries}};
  }
  return json;
}

void PrintJson(const StatsReport& report) {
  Json json = {{"lists", report.lists}};
  json.update(SectionJson(report.all, report));
  if (report.byText) {
    Json texts = Json::array();
    for (const Section& text : report.texts) {
      Json one = {{"list", text.list}};
      one.update(SectionJson(text, report));
      texts.push_back(std::move(one));
    }
    json["by_text"] = std::move(texts);
  }
  Print(json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

// --- The aligned table, for a reader at a terminal.

// Characters, not bytes, so that "für" takes three columns.
std::size_t Width(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first `textColumns` columns left-aligned, the others (numbers) right-aligned, two
// blanks between.
std::string Aligned(const std::vector<std::vector<std::string>>& rows, std::size_t textColumns = 1) {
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
      line += i < textColumns ? row[i] + padding : padding + row[i];
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + '\n';
  }
  return out;
}

std::vector<std::string> TagCells(const std::string& tag, const TagCounts& counts) {
  return {tag.empty() ? "(no tag)" : WithoutTabs(tag), std::to_string(counts.tokens),
          std::to_string(counts.unknownLemmas)};
}

// "Types: 6 distinct lemmas in 8 tokens" and "Type/token ratio: 0.7500; hapax (types seen
// once): 5", two lines that fit a terminal.
std::string TypesLines(const Section& section, const StatsReport& report) {
  const std::string& of = report.typesOf;
  const std::string what = of == "token"       ? "tokens"
                           : of == "lemma"     ? "lemmas"
                           : of == "lemma+tag" ? "lemma+tag pairs"
                                               : of;
  return "Types: " + std::to_string(section.types) + " distinct " + what + " in " + std::to_string(section.counted) +
         (report.excluding ? " tokens (the excluded tags left out)\n" : " tokens\n") +
         "Type/token ratio: " + (section.counted == 0 ? std::string("none") : Ratio(section, 4)) +
         "; hapax (types seen once): " + std::to_string(section.hapax) + "\n";
}

// All lists together show whether every tag is in the table; a single list only the tags
// that are not, so that many lists read quickly.
std::string SectionTable(const Section& section, const StatsReport& report) {
  const bool whole = section.list.empty();
  const std::vector<std::string> header = {"Tag", "Tokens", "Unknown lemmas"};
  std::vector<std::vector<std::string>> tags = {header};
  for (const auto& [tag, counts] : section.stats.byTag) tags.push_back(TagCells(tag, counts));
  tags.push_back({"Total", std::to_string(section.stats.total.tokens), std::to_string(section.stats.total.unknownLemmas)});
  std::string out = Aligned(tags);
  out += "\nMarkup lines (not tokens, such as <SNIP>): " + std::to_string(section.stats.markupLines) + "\n";
  out += TypesLines(section, report);

  if (section.notInTable.empty()) {
    if (whole) out += "\nEvery tag is in the table.\n";
  } else {
    out += "\nNot in the table (the recombination writes nothing for their tokens):\n";
    std::vector<std::vector<std::string>> missing = {header};
    for (const auto& [tag, counts] : section.notInTable) missing.push_back(TagCells(tag, counts));
    out += Aligned(missing);
  }

  if (!report.frequencyOf.empty()) {
    const std::string& of = report.frequencyOf;
    const bool lemmaTag = of == "lemma+tag";
    out += "\nBy frequency, " + std::to_string(section.frequencies.size()) + " of " + std::to_string(section.types) +
           " distinct:\n";
    std::vector<std::vector<std::string>> frequencies;
    if (lemmaTag) {
      frequencies.push_back({"Lemma", "Tag", "Count"});
    } else {
      frequencies.push_back({of == "token" ? "Token" : of == "lemma" ? "Lemma" : "lemma_POS", "Count"});
    }
    for (const Frequency& entry : section.frequencies) {
      if (lemmaTag) {
        frequencies.push_back({WithoutTabs(entry.text), entry.tag, std::to_string(entry.count)});
      } else {
        frequencies.push_back({WithoutTabs(entry.text), std::to_string(entry.count)});
      }
    }
    out += Aligned(frequencies, lemmaTag ? 2 : 1);
  }
  return out;
}

void PrintTable(const StatsReport& report) {
  std::string out;
  for (const Section& text : report.texts) out += "== " + Shown(text.list, false) + " ==\n" + SectionTable(text, report) + "\n";
  if (report.byText) out += "== All lists together ==\n";
  out += SectionTable(report.all, report);
  Print(out);
}

}  // namespace

namespace {

// The lists the command line names: a LIST that is a file as it is, one that is a folder
// by its *.txt lists (and with --recursive those below it), named by the folder as given
// and their name below it, as a shell's pattern would name them ("out/briefe/a.txt").
std::vector<StatsList> ListsNamed(const StatsWords& words) {
  std::vector<StatsList> lists;
  for (const std::string& word : words.lists) {
    std::error_code ec;
    const fs::path path = PathFromUtf8(word);
    if (fs::is_regular_file(path, ec)) {
      lists.push_back({path, word});
      continue;
    }
    if (!fs::is_directory(path, ec)) {
      throw UsageError((fs::exists(path, ec) ? "not a file: " : "no such file: ") + word);
    }
    const std::string prefix = word.ends_with('/') || word.ends_with(PathSeparator()) ? word : word + "/";
    std::vector<StatsList> found = ListsInFolder(path, words.recursive, prefix);
    if (found.empty()) {
      const bool below = !words.recursive && !ListsInFolder(path, true).empty();
      throw UsageError("no *.txt list in " + Shown(word) +
                       (below ? " (its subfolders have some: --recursive reads them)"
                              : " (a run's lists are in its tagged_cl_ folder: --from-run FOLDER reads them)"));
    }
    lists.insert(lists.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  return lists;
}

// The lists a run tagged, by their names below its list folder.
std::vector<StatsList> ListsOfRunNamed(const std::string& fromRun) {
  std::vector<std::string> leftOut;
  std::vector<StatsList> lists = ListsOfRun(ManifestFromRun(fromRun), &leftOut);
  for (const std::string& list : leftOut) {
    std::fprintf(stderr, "lexmora-cli: %s: not in the run's list folder; left out\n", Shown(list).c_str());
  }
  // A run with --delete-lists keeps only its manifest: said once, not as a failed open.
  std::size_t gone = 0;
  const StatsList* first = nullptr;
  for (const StatsList& list : lists) {
    std::error_code ec;
    if (fs::exists(list.path, ec)) continue;
    ++gone;
    if (first == nullptr) first = &list;
  }
  if (first != nullptr) {
    throw Error(std::to_string(gone) + " of the run's " + std::to_string(lists.size()) +
                " lists are no longer there (deleted by --delete-lists?), " + Shown(Utf8Path(first->path)) + " the first");
  }
  return lists;
}

}  // namespace

int StatsCommand(const StatsWords& words, const TableSettings& settings) {
  if (!words.fromRun.empty() && !words.lists.empty()) throw UsageError("--from-run takes the run's lists: give no LIST");
  if (words.fromRun.empty() && words.lists.empty()) throw UsageError("LIST is required");
  CorpusStatsRequest request;
  request.lists = words.fromRun.empty() ? ListsNamed(words) : ListsOfRunNamed(words.fromRun);
  try {
    request.excludedTags = ExcludedTagsOf(words.excludeTags);
  } catch (const Error& error) {
    throw UsageError(error.English());
  }
  WarnOfUnknownTargets(settings.table);
  const std::string format = words.format.empty() ? (IsTerminal(stdout) ? "table" : "tsv") : words.format;

  request.rows = settings.table.Rows();
  request.options = settings.options;
  request.frequencyOf = words.frequencyOf.empty() ? "token" : words.frequencyOf;
  // TSV and JSON show the types only with --by-text, so that what they show without it
  // stays as scripts know it; the table always does.
  request.countTypes = format == "table" || words.byText;
  request.frequencyList = !words.frequencyOf.empty();
  request.top = words.top;
  request.byText = words.byText;
  CorpusStats counted = *CountCorpus(request);

  StatsReport report;
  report.lists = counted.lists;
  report.frequencyOf = words.frequencyOf;
  report.typesOf = counted.frequencyOf;
  report.excluding = counted.excluding;
  report.top = words.top;
  report.byText = words.byText;
  report.all = std::move(counted.all);
  report.texts = std::move(counted.texts);

  UseBinaryStandardStreams();  // "\n" on every system, as TSV and JSON readers expect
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
