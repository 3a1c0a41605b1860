#pragma once
// What a run's tagged lists hold, counted for the command line's stats and the window's
// statistics page alike: tokens and unknown lemmas per tag, the tags the table does not
// know (the recombination writes nothing for their tokens), the types (distinct tokens,
// lemmas, lemma_POS or lemma and tag pairs) with the hapax, and frequency lists; for all
// lists together and, when asked, for each list apart. Every text it gives is UTF-8,
// whatever the lists' encoding. No window in sight: a window runs CountCorpus on a
// thread of its own and may abandon it through the progress callback.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "list_stats.h"
#include "profiles/tag_row.h"
#include "transfer/transfer_tagged_list.h"

namespace lexmora {

// A list to count and the name it is shown by (UTF-8): as given on the command line, or
// below the folder it was found in ("briefe/a.txt").
struct StatsList {
  std::filesystem::path path;
  std::string name;
};

// What a frequency list counts, as the command line names it.
inline constexpr const char* kFrequencyKinds[] = {"token", "lemma", "lemma_POS", "lemma+tag"};

struct CorpusStatsRequest {
  std::vector<StatsList> lists;
  std::vector<TagRow> rows;  // the table's rows as it holds them (ANSI); the tags it knows
  TransferOptions options;   // lemmas are counted as the recombination writes them
  // What the types and frequency lists count: token, lemma, lemma_POS or lemma+tag.
  std::string frequencyOf = "token";
  bool countTypes = true;            // the types, hapax and ratio
  bool frequencyList = false;        // the most frequent entries, `top` of them
  long long top = 0;                 // 0: all
  std::vector<std::string> excludedTags;  // their tokens are left out of types and frequencies (UTF-8)
  bool byText = false;               // each list apart as well
  bool textFrequencies = true;       // with byText: each list's frequency list too
  // Every entry with the tag it had, even when what is counted has none (token, lemma):
  // what a frequency list filtered by tag shows.
  bool entriesByTag = false;
};

// An entry of a frequency list: its text, and its tag where it has one (lemma+tag; with
// entriesByTag, every entry of entriesWithTag).
struct FrequencyEntry {
  std::string text;
  std::string tag;
  std::uint64_t count = 0;
  bool operator==(const FrequencyEntry&) const = default;
};

// All lists together, or one list.
struct StatsSection {
  std::string list;  // its name; empty: all lists together
  ListStats stats;   // tags in UTF-8
  std::map<std::string, TagCounts> notInTable;
  std::uint64_t counted = 0;  // the tokens the types are taken from: all but the excluded tags
  std::uint64_t types = 0;    // distinct entries
  std::uint64_t hapax = 0;    // entries seen once
  std::vector<FrequencyEntry> frequencies;     // the first `top`, by count descending, then by text, then tag
  std::vector<FrequencyEntry> entriesWithTag;  // with entriesByTag: every entry and tag, in that order
  // Types per token counted; nothing when no token was counted.
  std::optional<double> Ratio() const;
};

struct CorpusStats {
  std::size_t lists = 0;
  std::string frequencyOf;  // what the types and frequencies are of
  bool excluding = false;   // tags were left out of them
  StatsSection all;
  std::vector<StatsSection> texts;  // with byText, one a list in the order given
};

// Told after each list is counted, and every so many lines of a long one: lists done and
// lists in all. Returns false to abandon the count.
using StatsProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Counts the lists. Reads each once (twice when a tag outside ASCII leaves its encoding
// open and no entry showed it): a list that is valid UTF-8 is read as UTF-8, any other as
// ANSI. Nothing when the progress callback abandoned it. Throws the "cannot be opened"
// error of a list that cannot be read, and Error for a frequencyOf it does not know.
std::optional<CorpusStats> CountCorpus(const CorpusStatsRequest& request, const StatsProgress& progress = nullptr);

// The tags the words of --exclude-tags name, each word a list separated by commas. A tag
// that ends in a comma (STTS "$,") is written with it and one more comma before the next
// tag, or alone or last as it is: "$.,$,,$(" is "$.", "$," and "$(". "punct" is those
// three. Throws Error (its text names the word) for a word that names no tag or begins
// with a comma.
std::vector<std::string> ExcludedTagsOf(const std::vector<std::string>& words);

// The tagged lists in a folder: its *.txt files, and with below those of the folders
// below it as a run's source listing finds them (ListSourceFilesBelow: no hidden folder,
// no link to a folder, no dated folder of a run), in its order; named by prefix and the
// name below the folder ("briefe/a.txt").
std::vector<StatsList> ListsInFolder(const std::filesystem::path& folder, bool below, const std::string& prefix = "");

// ListsOfRun, the lists a run's manifest names, is declared in run_manifest.h: this
// header is the window's too, which reads no JSON.

// The lists of a list folder as a window opens it: a run's lists when the folder holds
// its manifest, else every *.txt list in and below it. The manifest's absence or damage
// is no error: the folder is then read as any other. A run's list is looked for by its
// name below the folder when it is not where the manifest says (the folder was moved or
// copied); one that is in neither place (the run deleted its lists) is left out and
// counted in `gone`.
std::vector<StatsList> ListsOfListFolder(const std::filesystem::path& folder, std::size_t* gone = nullptr);

}  // namespace lexmora
