#include "corpus_stats.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/code_page.h"
#include "platform/error.h"
#include "run_manifest.h"
#include "source_files.h"
#include "transfer/replace_all_text.h"

namespace lexmora {
namespace fs = std::filesystem;

namespace {

using Frequencies = std::unordered_map<std::string, std::uint64_t>;
using TagSet = std::set<std::string, std::less<>>;

// What is counted of a line, and how its keys are made.
struct Counting {
  std::string of;       // token, lemma, lemma_POS, lemma+tag
  bool tagged = false;  // keys are tag TAB text (no tag holds a TAB)
  TransferOptions options;
  TagSet excluded;      // in UTF-8 and ANSI: a list may write either
};

// A line's key: its token, or its lemma as the recombination resolves it ("<unknown>" and
// "@card@" replaced by the token as the options say), with its tag in front when keys are
// tagged. The "|" of a lemma becomes "µ" only in ShownKey: which bytes "µ" has depends on
// the list's encoding, known after the list is read.
std::string FrequencyKey(const TaggedLine& line, const Counting& counting) {
  std::string key;
  if (counting.tagged) {
    key.assign(line.pos);
    key += '\t';
  }
  if (counting.of == "token") {
    key += line.token;
  } else {
    TransferOptions barsKept = counting.options;
    barsKept.microForBar = false;
    key += ResolveLemma(line, barsKept);
  }
  return key;
}

std::string Utf8Of(std::string_view text, bool utf8) { return utf8 ? std::string(text) : Utf8FromAnsi(text); }

// A key of FrequencyKey in UTF-8, its lemma's "|" as "µ" when the options say so.
std::string ShownKey(std::string_view key, const Counting& counting, bool utf8) {
  const auto textOf = [&](std::string_view text) {
    return counting.of != "token" && counting.options.microForBar ? ReplaceAllText(Utf8Of(text, utf8), "|", kMicroSignUtf8)
                                                                  : Utf8Of(text, utf8);
  };
  if (!counting.tagged) return textOf(key);
  const std::size_t tab = key.find('\t');
  return Utf8Of(key.substr(0, tab), utf8) + '\t' + textOf(key.substr(tab + 1));
}

bool HasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Thrown from a line's visit to leave a list when the count is abandoned.
struct Abandoned {};

// One list's counts, in UTF-8, and its entries (none when nothing is counted of them).
struct ListCount {
  ListStats stats;
  Frequencies frequencies;
};

// Counts one list, in one reading where its entries are counted. Its encoding shows only
// where they are, or a tag is outside ASCII (then it is read a second time): a list that
// is not valid UTF-8 is ANSI. goOn is asked every so many lines.
ListCount CountList(const fs::path& path, const Counting* counting, const std::function<bool()>& goOn) {
  constexpr std::uint32_t kLinesBetweenAsks = 1u << 16;
  bool utf8 = true;
  Frequencies own;
  std::uint32_t lines = 0;
  const auto visit = [&](const TaggedLine& line) {
    if (goOn && ++lines % kLinesBetweenAsks == 0 && !goOn()) throw Abandoned{};
    utf8 = utf8 && IsValidUtf8(line.token) && IsValidUtf8(line.pos) && IsValidUtf8(line.lemma);
    if (counting != nullptr && IsTokenLine(line) && !counting->excluded.contains(line.pos)) {
      ++own[FrequencyKey(line, *counting)];
    }
  };
  const bool visiting = counting != nullptr || goOn;
  const ListStats counted =
      CountTaggedList(path, nullptr, visiting ? std::function<void(const TaggedLine&)>(visit) : nullptr);
  const bool tagsAscii =
      std::none_of(counted.byTag.begin(), counted.byTag.end(), [](const auto& tag) { return HasNonAscii(tag.first); });
  if (!visiting && !tagsAscii) ForEachTaggedLine(path, visit);
  ListCount count;
  count.stats.total = counted.total;
  count.stats.markupLines = counted.markupLines;
  for (const auto& [tag, counts] : counted.byTag) count.stats.byTag.emplace(Utf8Of(tag, utf8), counts);
  if (counting != nullptr) {
    for (auto& [key, n] : own) count.frequencies[ShownKey(key, *counting, utf8)] += n;
  }
  return count;
}

// By count descending, then by text, then by tag.
bool ByCountThenText(const FrequencyEntry& a, const FrequencyEntry& b) {
  if (a.count != b.count) return a.count > b.count;
  return a.text != b.text ? a.text < b.text : a.tag < b.tag;
}

// The first `top` entries (0: all), from keys that are tag TAB text when tagged.
std::vector<FrequencyEntry> MostFrequent(const Frequencies& frequencies, bool tagged, long long top) {
  std::vector<FrequencyEntry> sorted;
  sorted.reserve(frequencies.size());
  for (const auto& [key, count] : frequencies) {
    if (tagged) {
      const std::size_t tab = key.find('\t');
      sorted.push_back({key.substr(tab + 1), key.substr(0, tab), count});
    } else {
      sorted.push_back({key, "", count});
    }
  }
  const std::size_t keep = top == 0 ? sorted.size() : std::min(sorted.size(), static_cast<std::size_t>(top));
  std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(keep), sorted.end(), ByCountThenText);
  sorted.resize(keep);
  return sorted;
}

// The entries as the frequency list counts them, from keys of FrequencyKey (shown): a
// token or lemma without its tag, lemma_POS as lemma_tag, lemma+tag as it is.
Frequencies Merged(const Frequencies& keys, const Counting& counting) {
  if (!counting.tagged || counting.of == "lemma+tag") return keys;
  Frequencies merged;
  for (const auto& [key, count] : keys) {
    const std::size_t tab = key.find('\t');
    if (counting.of == "lemma_POS") {
      merged[key.substr(tab + 1) + "_" + key.substr(0, tab)] += count;
    } else {
      merged[key.substr(tab + 1)] += count;
    }
  }
  return merged;
}

// A section from the counts: the tags the table lacks, the types, the frequency list.
StatsSection Finished(std::string list, const ListStats& stats, const Frequencies& keys, const Counting& counting,
                      const CorpusStatsRequest& request, const std::vector<TagRow>& rows, bool frequencyList) {
  StatsSection section;
  section.list = std::move(list);
  section.stats = stats;
  section.notInTable = TagsNotInTable(stats, rows);
  const Frequencies merged = Merged(keys, counting);
  section.types = merged.size();
  for (const auto& [key, count] : merged) {
    section.counted += count;
    section.hapax += count == 1;
  }
  if (frequencyList) section.frequencies = MostFrequent(merged, counting.of == "lemma+tag", request.top);
  if (request.entriesByTag && frequencyList) section.entriesWithTag = MostFrequent(keys, true, 0);
  return section;
}

}  // namespace

std::optional<double> StatsSection::Ratio() const {
  if (counted == 0) return std::nullopt;
  return static_cast<double>(types) / static_cast<double>(counted);
}

std::optional<CorpusStats> CountCorpus(const CorpusStatsRequest& request, const StatsProgress& progress) {
  if (std::ranges::find(kFrequencyKinds, request.frequencyOf) == std::end(kFrequencyKinds)) {
    throw Error("no frequency list of " + request.frequencyOf);
  }
  Counting counting;
  counting.of = request.frequencyOf;
  counting.tagged = counting.of == "lemma_POS" || counting.of == "lemma+tag" || request.entriesByTag;
  counting.options = request.options;
  for (const std::string& tag : request.excludedTags) {
    counting.excluded.insert(tag);
    counting.excluded.insert(AnsiFromUtf8(tag));
  }
  const bool entries = request.countTypes || request.frequencyList;
  // The table's tags in UTF-8, like the counted ones.
  const std::vector<TagRow> rows = RulesForUtf8(request.rows, {}).rows;

  CorpusStats report;
  report.lists = request.lists.size();
  report.frequencyOf = request.frequencyOf;
  report.excluding = !counting.excluded.empty();
  const std::size_t total = request.lists.size();
  std::size_t done = 0;
  const std::function<bool()> goOn = progress ? std::function<bool()>([&] { return progress(done, total); }) : nullptr;
  ListStats stats;
  Frequencies frequencies;
  try {
    for (const StatsList& list : request.lists) {
      ListCount count = CountList(list.path, entries ? &counting : nullptr, goOn);
      stats += count.stats;
      if (request.byText) {
        report.texts.push_back(Finished(list.name, count.stats, count.frequencies, counting, request, rows,
                                        request.frequencyList && request.textFrequencies));
      }
      if (frequencies.empty()) {
        frequencies = std::move(count.frequencies);
      } else {
        for (const auto& [key, n] : count.frequencies) frequencies[key] += n;
      }
      ++done;
      if (progress && !progress(done, total)) return std::nullopt;
    }
  } catch (const Abandoned&) {
    return std::nullopt;
  }
  report.all = Finished("", stats, frequencies, counting, request, rows, request.frequencyList);
  return report;
}

std::vector<std::string> ExcludedTagsOf(const std::vector<std::string>& words) {
  // STTS writes its tags in upper case, so "punct" is never read as a tag of its own.
  static const char* const kPunctuationTags[] = {"$.", "$,", "$("};
  std::vector<std::string> tags;
  for (const std::string& value : words) {
    const std::size_t first = tags.size();
    std::size_t from = 0;
    while (true) {
      const std::size_t comma = value.find(',', from);
      const std::string item = value.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
      if (!item.empty()) {
        tags.push_back(item);
      } else if (tags.size() > first) {
        tags.back() += ',';
      } else if (comma != std::string::npos || from > 0) {
        throw Error("--exclude-tags " + value + ": a tag cannot begin with a comma");
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (tags.size() == first) throw Error("--exclude-tags: names no tag");
  }
  std::vector<std::string> expanded;
  for (const std::string& tag : tags) {
    if (tag == "punct") {
      expanded.insert(expanded.end(), std::begin(kPunctuationTags), std::end(kPunctuationTags));
    } else {
      expanded.push_back(tag);
    }
  }
  return expanded;
}

std::vector<StatsList> ListsInFolder(const fs::path& folder, bool below, const std::string& prefix) {
  const std::string utf8 = Utf8Path(folder);
  std::vector<StatsList> lists;
  for (const std::string& name : below ? ListSourceFilesBelow(utf8, "") : ListSourceFiles(utf8)) {
    lists.push_back({folder / PathFromUtf8(name), prefix + name});
  }
  return lists;
}

std::vector<StatsList> ListsOfRun(const nlohmann::json& run, std::vector<std::string>* leftOut) {
  std::vector<StatsList> lists;
  for (const auto& [list, name, entry] : TaggedListsOf(run)) {
    if (name.empty()) {
      if (leftOut != nullptr) leftOut->push_back(Utf8Path(list));
      continue;
    }
    lists.push_back({list, name});
  }
  std::ranges::sort(lists, {}, &StatsList::name);
  return lists;
}

std::vector<StatsList> ListsOfListFolder(const fs::path& folder, std::size_t* gone) {
  nlohmann::json run;
  try {
    run = ReadManifest(folder / kManifestName);
  } catch (const Error&) {
    run = nullptr;  // too large to be a manifest: the folder as any other
  }
  if (gone != nullptr) *gone = 0;
  if (run.is_null()) return ListsInFolder(folder, true);
  std::vector<StatsList> lists;
  for (StatsList& list : ListsOfRun(run)) {
    std::error_code ec;
    if (!fs::is_regular_file(list.path, ec)) list.path = folder / PathFromUtf8(list.name);
    if (fs::is_regular_file(list.path, ec)) {
      lists.push_back(std::move(list));
    } else if (gone != nullptr) {
      ++*gone;
    }
  }
  return lists;
}

}  // namespace lexmora
