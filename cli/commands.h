#pragma once
// The subcommands of lexmora-cli, each given the words of its command line once CLI11 has
// parsed and checked them. Each returns the process exit code: 0 done, 1 some work
// failed, 2 a failed check, 130 cancelled. They throw UsageError for words that prove
// wrong only when used (a missing list, an unknown tag), Error for work that failed.
#include <string>
#include <vector>

#include "table_flags.h"
#include "tagging/text_metadata.h"

namespace lexmora::cli {

struct RecombineWords {
  std::string outputFolder;
  std::vector<std::string> lists;
  std::string fromRun;            // a run's list folder or manifest: its lists instead
  std::string encoding = "auto";  // of the lists without a mark
  std::string outputEncoding;     // of the texts; empty: the list's
  bool sentencePerLine = false;
  bool keepMarkup = false;
  bool allowUnknownTags = false;  // a list mostly of tags not in the table is written all the same
  bool keepParagraphs = false;  // --from-run: also when the run kept them
  bool quiet = false;
  bool verbose = false;
};

struct ConvertWords {
  std::vector<std::string> formats;  // "vrt", "conllu"
  std::string outputFolder;
  std::vector<std::string> lists;
  std::string fromRun;   // a run's list folder or manifest: its lists instead
  bool oneFile = false;  // all texts in one file a format (corpus.vrt ...)
  bool lemmaSets = false;
  bool keepMarkup = false;
  bool allowUnknownTags = false;  // a list mostly of tags not in the table is written all the same
  bool keepParagraphs = false;  // the lists hold paragraph marks
  std::string metadata;  // a CSV file of the texts' metadata, or empty
  bool quiet = false;
  bool verbose = false;
};

struct RunWords {
  std::string source;
  std::string target;
  std::string tagger;  // empty: the saved one
  std::string batchTemplate;  // empty: the default one (BatchTemplateFile)
  bool recombine = false;
  bool noSubfolder = false;
  bool deleteLists = false;
  int jobs = 1;
  int filesPerCall = 1;  // texts tagged in one call of the tagger
  long long timeoutSeconds = 0;  // 0: no limit
  std::string sourceEncoding = "auto";
  std::string taggerEncoding = "auto";
  bool sentencePerLine = false;
  bool keepMarkup = false;
  bool allowUnknownTags = false;  // a list mostly of tags not in the table is written all the same
  bool keepParagraphs = false;
  bool quiet = false;    // no progress, no summary
  bool verbose = false;  // a line a file
  std::string report;    // a copy of the manifest, written there too
  bool resume = false;
  std::string shard;     // "K/N", or empty
  std::string stamp;     // the dated folders' name, or empty for the date
  std::string filesFrom;  // a file naming the sources, or empty for every *.txt of SOURCE
  bool recursive = false; // the *.txt of SOURCE's subfolders too
  std::vector<std::string> formats;  // "text", "vrt", "conllu"; none given: text
  bool lemmaSets = false;  // vertical text: alternative lemmas as feature sets
  std::string metadata;    // a CSV file of the texts' metadata, or empty
  std::vector<std::string> commandLine;
};

struct MergeWords {
  std::string output;
  std::vector<std::string> reports;
};

struct StatsWords {
  std::vector<std::string> lists;  // files, or folders of lists
  std::string fromRun;             // a run's list folder or manifest: its lists instead
  bool recursive = false;          // a folder's lists below it too
  std::string frequencyOf;  // token, lemma, lemma_POS or lemma+tag; empty: no frequency list
  long long top = 20;       // entries of each frequency list; 0: all
  std::vector<std::string> excludeTags;  // values of --exclude-tags, as given
  bool byText = false;      // each list apart as well as all together
  std::string format;       // table, tsv or json; empty: table on a terminal, else tsv
};

struct PreviewWords {
  std::string source;
  std::string tagger;
  std::string batchTemplate;
  bool recombine = false;
};

struct CheckWords {
  std::string tagger;
  std::string batchTemplate;
  bool searchDrives = false;
};

int RecombineCommand(const RecombineWords& words, const TableSettings& settings);
int RunCommand(const RunWords& words, const TableSettings& settings);
int ConvertCommand(const ConvertWords& words, const TableSettings& settings);
int StatsCommand(const StatsWords& words, const TableSettings& settings);
int PreviewCommand(const PreviewWords& words, const TableSettings& settings);
int CheckCommand(const CheckWords& words);
int MergeReportsCommand(const MergeWords& words);
int ProfileShowCommand(const std::string& file);
int ProfileWriteCommand(const std::string& file, const TableSettings& settings);
int SettingsShowCommand();
int SettingsSetTaggerCommand(const std::string& path);

// The --metadata table's rows for the files (run, convert): what does not fit is named on
// stderr, the first few and then how many more, and the command goes on. A table that
// cannot be read throws UsageError.
TextMetadata ReadMetadataTable(const std::string& table, const std::vector<std::string>& files);

}  // namespace lexmora::cli
