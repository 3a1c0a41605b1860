// lexmora-cli stats: what tagged lists hold, per tag, and which of their tags the table
// does not know; how many distinct tokens or lemmas they have; optionally their most
// frequent tokens, lemmas, lemma_POS or lemma and tag pairs. All lists together and, with
// --by-text, each list apart.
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

// An entry of a frequency list, in UTF-8: its text, or for lemma+tag its lemma and tag.
struct Frequency {
  std::string text;
  std::string tag;  // lemma+tag only
  std::uint64_t count = 0;
};

// What one list holds, or all lists together, every text in UTF-8.
struct Section {
  std::string list;  // as named on the command line; empty: all lists together
  ListStats stats;
  std::map<std::string, TagCounts> notInTable;
  std::uint64_t counted = 0;  // the tokens the types are taken from: all but the excluded tags
  std::uint64_t types = 0;    // distinct entries
  std::uint64_t hapax = 0;    // entries seen once
  std::vector<Frequency> frequencies;  // the first `top`, by count descending, then by text
};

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

// What a frequency list counts of a line: its token, or its lemma as the recombination
// resolves it ("<unknown>" and "@card@" replaced by the token as the options say). A
// lemma_POS or lemma+tag is kept as tag TAB lemma (no tag holds a TAB) until it is shown.
// The "|" of a lemma becomes "µ" only when shown: which bytes "µ" has depends on the
// list's encoding, known after the list is read.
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

// A key of FrequencyKey as the frequency list shows it, in UTF-8; lemma+tag stays tag TAB
// lemma, cut in two by MostFrequent.
std::string ShownKey(const std::string& key, const std::string& of, const TransferOptions& options, bool utf8) {
  const auto utf8Of = [&](std::string_view text) { return utf8 ? std::string(text) : Utf8FromAnsi(text); };
  const auto lemmaOf = [&](std::string_view lemma) {
    return options.microForBar ? ReplaceAllText(utf8Of(lemma), "|", kMicroSignUtf8) : utf8Of(lemma);
  };
  if (of == "token") return utf8Of(key);
  if (of == "lemma") return lemmaOf(key);
  const std::size_t tab = key.find('\t');
  const std::string tag = utf8Of(std::string_view(key).substr(0, tab));
  const std::string lemma = lemmaOf(std::string_view(key).substr(tab + 1));
  return of == "lemma+tag" ? tag + '\t' + lemma : lemma + "_" + tag;
}

// The word of --exclude-tags that stands for the punctuation tags. STTS writes its tags in
// upper case, so the word is never read as a tag of its own.
constexpr const char* kPunctuationWord = "punct";
const char* const kPunctuationTags[] = {"$.", "$,", "$("};

// The tags of --exclude-tags, each value a list separated by commas. A tag that ends in a
// comma (STTS "$,") is written with it and one more comma before the next tag, or alone
// or last as it is: "$.,$,,$(" is "$.", "$," and "$(". So an empty item adds a comma to
// the tag before it. "punct" is those three.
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
  std::vector<std::string> expanded;
  for (const std::string& tag : tags) {
    if (tag == kPunctuationWord) {
      expanded.insert(expanded.end(), std::begin(kPunctuationTags), std::end(kPunctuationTags));
    } else {
      expanded.push_back(tag);
    }
  }
  return expanded;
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

// One list's counts, in UTF-8, and its entries of `keyOf` (none when keyOf is empty).
struct ListCount {
  ListStats stats;
  Frequencies frequencies;
};

// Counts one list, in one reading where its entries are counted (the frequencies and
// types). Its encoding shows only where they are, or a tag is outside ASCII (then it is
// read a second time): a list that is not valid UTF-8 is ANSI.
ListCount CountList(const fs::path& path, const std::string& keyOf, const TransferOptions& options,
                    const TagSet& excluded) {
  bool utf8 = true;
  Frequencies own;
  const auto visit = [&](const TaggedLine& line) {
    utf8 = utf8 && IsValidUtf8(line.token) && IsValidUtf8(line.pos) && IsValidUtf8(line.lemma);
    if (!keyOf.empty() && IsTokenLine(line) && !excluded.contains(line.pos)) {
      ++own[FrequencyKey(line, keyOf, options)];
    }
  };
  const ListStats counted =
      CountTaggedList(path, nullptr, keyOf.empty() ? std::function<void(const TaggedLine&)>() : visit);
  const bool tagsAscii =
      std::none_of(counted.byTag.begin(), counted.byTag.end(), [](const auto& tag) { return HasNonAscii(tag.first); });
  if (keyOf.empty() && !tagsAscii) ForEachTaggedLine(path, visit);
  ListCount count;
  count.stats.total = counted.total;
  count.stats.markupLines = counted.markupLines;
  for (const auto& [tag, counts] : counted.byTag) count.stats.byTag.emplace(Utf8Of(tag, utf8), counts);
  for (auto& [key, n] : own) count.frequencies[ShownKey(key, keyOf, options, utf8)] += n;
  return count;
}

std::vector<Frequency> MostFrequent(const Frequencies& frequencies, const std::string& of, long long top) {
  std::vector<Frequency> sorted;
  sorted.reserve(frequencies.size());
  for (const auto& [key, count] : frequencies) {
    if (of == "lemma+tag") {
      const std::size_t tab = key.find('\t');
      sorted.push_back({key.substr(tab + 1), key.substr(0, tab), count});
    } else {
      sorted.push_back({key, "", count});
    }
  }
  const auto byCountThenText = [](const Frequency& a, const Frequency& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.text != b.text ? a.text < b.text : a.tag < b.tag;
  };
  const std::size_t keep =
      top == 0 ? sorted.size() : std::min(sorted.size(), static_cast<std::size_t>(top));
  std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(keep), sorted.end(), byCountThenText);
  sorted.resize(keep);
  return sorted;
}

// A section from the counts: the tags the table lacks, the types, the frequency list.
Section Finished(const std::string& list, const ListStats& stats, const Frequencies& frequencies,
                 const StatsReport& report, const std::vector<TagRow>& rows) {
  Section section;
  section.list = list;
  section.stats = stats;
  section.notInTable = TagsNotInTable(stats, rows);
  section.types = frequencies.size();
  for (const auto& [key, count] : frequencies) {
    section.counted += count;
    section.hapax += count == 1;
  }
  if (!report.frequencyOf.empty()) section.frequencies = MostFrequent(frequencies, report.frequencyOf, report.top);
  return section;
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

int StatsCommand(const StatsWords& words, const TableSettings& settings) {
  for (const std::string& list : words.lists) {
    std::error_code ec;
    const fs::path path = PathFromUtf8(list);
    if (!fs::is_regular_file(path, ec)) {
      throw UsageError((fs::exists(path, ec) ? "not a file: " : "no such file: ") + list);
    }
  }
  WarnOfUnknownTargets(settings.table);
  const std::string format = words.format.empty() ? (IsTerminal(stdout) ? "table" : "tsv") : words.format;

  StatsReport report;
  report.lists = words.lists.size();
  report.frequencyOf = words.frequencyOf;
  report.typesOf = words.frequencyOf.empty() ? "token" : words.frequencyOf;
  report.top = words.top;
  report.byText = words.byText;
  const TagSet excluded = ExcludedTagForms(ExcludedTags(words.excludeTags));
  report.excluding = !excluded.empty();
  // TSV and JSON show the types only with --by-text, so that what they show without it
  // stays as scripts know it; the table always does.
  const bool typesShown = format == "table" || words.byText;
  const std::string keyOf = !words.frequencyOf.empty() || typesShown ? report.typesOf : "";
  const std::vector<TagRow> rows = Utf8Rows(settings.table);

  ListStats stats;
  Frequencies frequencies;
  for (const std::string& list : words.lists) {
    ListCount count = CountList(PathFromUtf8(list), keyOf, settings.options, excluded);
    stats += count.stats;
    if (words.byText) report.texts.push_back(Finished(list, count.stats, count.frequencies, report, rows));
    if (frequencies.empty()) {
      frequencies = std::move(count.frequencies);
    } else {
      for (const auto& [key, n] : count.frequencies) frequencies[key] += n;
    }
  }
  report.all = Finished("", stats, frequencies, report, rows);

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
