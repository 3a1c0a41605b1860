// lexmora-cli convert: tagged lists as vertical text or CoNLL-U.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/terminal.h"
#include "tagging/format_outputs.h"
#include "tagging/run_manifest.h"
#include "tagging/source_alignment.h"
#include "tagging/text_metadata.h"
#include "table_flags.h"
#include "transfer/transfer_tagged_list.h"
#include "unknown_tags.h"

namespace lexmora::cli {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A list to convert and the names of its text.
struct ListToConvert {
  fs::path list;
  std::string name;  // its text's name, as its output is named
  FormatText text;
  std::optional<AlignedSource> source;  // a run's list: its source, to keep the spacing of
};

// The lists a run tagged, by their names below its list folder, with the metadata it
// recorded; the lists' encoding is the tagger's.
std::vector<ListToConvert> ListsOfRun(const std::string& fromRun, std::optional<TextEncoding>& encoding,
                                      bool& paragraphs, int& leftOut) {
  const json run = ManifestFromRun(fromRun);
  paragraphs = KeepsParagraphs(run);  // its lists hold the marks
  encoding = ListEncodingOf(run);
  std::map<std::string, std::size_t> places;  // of the metadata's columns in the table
  if (run.contains("metadataColumns") && run["metadataColumns"].is_array()) {
    for (const json& column : run["metadataColumns"]) {
      if (column.is_string()) places.emplace(column.get<std::string>(), places.size());
    }
  }
  const auto placeOf = [&](const std::string& column) {
    const auto found = places.find(column);
    return found == places.end() ? places.size() : found->second;
  };
  std::vector<ListToConvert> lists;
  for (const auto& [list, name, found] : TaggedListsOf(run)) {
    const json& entry = *found;
    if (name.empty()) {
      // A failure, as recombine --from-run counts it: the run's files are not all there.
      std::fprintf(stderr, "lexmora-cli: %s: not in the run's list folder; left out\n", Shown(Utf8Path(list)).c_str());
      ++leftOut;
      continue;
    }
    ListToConvert item{list, name, FormatTextOf(name), SourceOfEntry(entry)};
    if (entry.contains("metadata") && entry["metadata"].is_object()) {
      for (const auto& [column, value] : entry["metadata"].items()) {
        if (value.is_string()) item.text.metadata.emplace_back(column, value.get<std::string>());
      }
      // In the table's order, as the run wrote them (the manifest keeps them by name).
      std::ranges::stable_sort(item.text.metadata, {}, [&](const auto& pair) { return placeOf(pair.first); });
    }
    lists.push_back(std::move(item));
  }
  std::ranges::sort(lists, {}, [](const ListToConvert& item) { return item.text.file; });
  return lists;
}

// Refuses an output that is one of the inputs (a list, or the metadata table), under
// whatever name: writing it would replace what is still to be read.
void RefuseOutputsThatAreInputs(const std::vector<fs::path>& outputs, const std::vector<ListToConvert>& lists,
                                const std::string& metadata) {
  std::map<FileId, fs::path> inputs;
  for (const ListToConvert& item : lists) {
    if (const auto id = FileIdOf(item.list)) inputs.emplace(*id, item.list);
  }
  if (!metadata.empty()) {
    if (const auto id = FileIdOf(PathFromUtf8(metadata))) inputs.emplace(*id, PathFromUtf8(metadata));
  }
  for (const fs::path& output : outputs) {
    const auto id = FileIdOf(output);
    if (!id || !inputs.contains(*id)) continue;
    throw UsageError("the output " + Shown(Utf8Path(output)) + " is the input " + Shown(Utf8Path(inputs[*id])) +
                     ": converting would replace it. Choose another -o folder");
  }
}

// CoNLL-U keeps the source's spacing where the source is known and unchanged.
const AlignedSource* SourceFor(OutputFormat format, const ListToConvert& item) {
  return format == OutputFormat::kConllu && item.source ? &*item.source : nullptr;
}

}  // namespace

int ConvertCommand(const ConvertWords& words, const TableSettings& settings) {
  if (!words.fromRun.empty() && !words.lists.empty()) throw UsageError("--from-run takes the run's lists: give no LIST");
  if (words.fromRun.empty() && words.lists.empty()) throw UsageError("no LIST given (or --from-run FOLDER)");
  std::vector<OutputFormat> formats;
  for (const std::string& word : words.formats) {
    const OutputFormat format = *FormatNamed(word);  // checked by the parser
    if (std::ranges::find(formats, format) == formats.end()) formats.push_back(format);
  }
  // "-o -": the one file of one format to standard output, the summary to standard error.
  const bool toStandardOutput = words.outputFolder == "-";
  if (toStandardOutput && (!words.oneFile || formats.size() != 1)) {
    throw UsageError("-o - writes one file to standard output: give --one-file and one --format");
  }
  std::optional<TextEncoding> encoding;  // none: each line as it reads
  std::vector<ListToConvert> lists;
  bool paragraphs = words.keepParagraphs;
  int failed = 0;
  if (!words.fromRun.empty()) {
    bool runKeptParagraphs = false;
    lists = ListsOfRun(words.fromRun, encoding, runKeptParagraphs, failed);
    paragraphs = paragraphs || runKeptParagraphs;
  } else {
    std::map<std::string, std::string> named;  // the text's name, by the list that has it
    for (const std::string& list : words.lists) {
      std::error_code ec;
      if (!fs::is_regular_file(PathFromUtf8(list), ec)) throw UsageError("no such file: " + Shown(list));
      const std::string name = Utf8Path(PathFromUtf8(list).filename());
      if (const auto [at, fresh] = named.emplace(name, list); !fresh) {
        throw UsageError(Shown(list) + " and " + Shown(at->second) + " would give files of one name; convert them apart");
      }
      lists.push_back({PathFromUtf8(list), name, FormatTextOf(name), std::nullopt});
    }
  }
  if (!words.metadata.empty()) {
    std::vector<std::string> names;
    for (const ListToConvert& item : lists) names.push_back(item.text.file);
    TextMetadata metadata = ReadMetadataTable(words.metadata, names);
    for (ListToConvert& item : lists) item.text.metadata = std::move(metadata.byFile[item.text.file]);
  }

  FormatOptions options;
  options.lemmas = settings.options;
  options.lemmaSets = words.lemmaSets;
  options.keepMarkup = words.keepMarkup;
  options.paragraphs = paragraphs;
  const fs::path outputFolder = PathFromUtf8(words.outputFolder);
  const auto outputOf = [&](OutputFormat format, const ListToConvert& item) {
    return words.oneFile ? outputFolder / ("corpus" + ExtensionOf(format))
                         : outputFolder / PathFromUtf8(NativePath(OutputNameOf(format, item.name)));
  };
  std::error_code ec;
  if (toStandardOutput) {
    UseBinaryStandardStreams();
  } else {
    std::vector<fs::path> outputs;
    for (const OutputFormat format : formats) {
      for (const ListToConvert& item : lists) outputs.push_back(outputOf(format, item));
      if (words.oneFile) outputs.push_back(outputOf(format, {}));
    }
    RefuseOutputsThatAreInputs(outputs, lists, words.metadata);
    fs::create_directories(outputFolder, ec);
    if (ec) throw CannotCreateError(outputFolder, ec);
  }
  // Said where the output is not: on standard error when the file goes to standard output.
  FILE* const told = toStandardOutput ? stderr : stdout;

  int written = 0;
  // Each list's markup and repaired bytes once, however many formats it is written in.
  std::uint64_t markupLeftOut = 0;
  // The lists' tags against the table's, each list's told once (the formats read it alike).
  const Utf8Rules utf8 = RulesForUtf8(settings.table.Rows(), settings.options);
  FormatTags tags(utf8.sets, [allow = words.allowUnknownTags](const TagTally& tally) {
    if (!allow) RefuseTagsNotTheTables(tally);
  });
  UnknownTagsReport unknownTags(words.quiet, false);
  std::set<std::string> toldOf;  // lists already told of, by their text's name
  const auto tell = [&](const ListToConvert& item) {
    if (!toldOf.insert(item.text.file).second) return;
    const std::string line = unknownTags.List(Shown(item.text.file), tags.Last());
    if (!line.empty()) std::fprintf(stderr, "lexmora-cli: %s\n", line.c_str());
  };
  const auto tellFailed = [&](const ListToConvert& item, const TagsNotTheTablesError& error) {
    if (!toldOf.insert(item.text.file).second) return;
    unknownTags.Failed();
    std::fprintf(stderr, "lexmora-cli: %s: %s\n", Shown(item.text.file).c_str(), Shown(error.English(), false).c_str());
  };
  std::size_t malformed = 0;
  for (const OutputFormat format : formats) {
    const bool first = format == formats.front();
    if (words.oneFile) {
      // All texts in one file, in the order given: a list that cannot be read ends it,
      // as a file with a text missing would tell less than none.
      const fs::path output = outputOf(format, {});
      std::optional<FileReplacement> file;
      if (!toStandardOutput) file.emplace(output);
      auto writer = MakeFormatWriter(format, options, [&](std::string_view bytes) {
        if (file) {
          WriteAll(file->Stream(), bytes, file->TemporaryPath());
        } else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
          throw Error("standard output could not be written");
        }
      });
      std::size_t repaired = 0;
      for (const ListToConvert& item : lists) {
        try {
          repaired += FeedList(item.list, encoding, item.text, *writer, &tags, SourceFor(format, item));
        } catch (const TagsNotTheTablesError& error) {
          tellFailed(item, error);
          // Standard output cannot take back what it was given: its text is out already.
          if (!file) {
            throw Error("standard output holds the text of " + item.text.file +
                        " all the same (written before its tags were counted); the texts after it are not written");
          }
          throw Error(Utf8Path(output) + " is not written, as one of its texts failed");
        }
        tell(item);
      }
      if (file) file->Commit();
      if (!file && std::fflush(stdout) != 0) throw Error("standard output could not be written");
      if (first) {
        markupLeftOut += writer->MarkupLeftOut();
        malformed += repaired;
      }
      ++written;
      if (words.verbose) std::fprintf(told, "wrote %s\n", Shown(Utf8Path(output)).c_str());
      continue;
    }
    for (const ListToConvert& item : lists) {
      const fs::path output = outputOf(format, item);
      try {
        fs::create_directories(output.parent_path(), ec);
        const ListInFormat done = WriteListInFormat(format, item.list, encoding, item.text, options, output, &tags,
                                                    SourceFor(format, item));
        tell(item);
        if (first) {
          markupLeftOut += done.markupLeftOut;
          malformed += done.malformed;
        }
        ++written;
        if (words.verbose) std::printf("wrote %s\n", Shown(Utf8Path(output)).c_str());
      } catch (const TagsNotTheTablesError& error) {
        ++failed;
        tellFailed(item, error);
      } catch (const Error& error) {
        ++failed;
        std::fprintf(stderr, "lexmora-cli: %s\n", Shown(error.English(), false).c_str());
      }
    }
  }
  std::fputs(unknownTags.End().c_str(), stderr);
  if (!words.quiet) {
    if (toStandardOutput) {
      std::fprintf(told, "%zu text%s written to standard output", lists.size(), lists.size() == 1 ? "" : "s");
    } else {
      std::fprintf(told, "%d file%s written in %s", written, written == 1 ? "" : "s", Shown(Utf8Path(outputFolder)).c_str());
    }
    if (failed > 0) std::fprintf(told, ", %d failed", failed);
    std::fprintf(told, "\n");
    if (markupLeftOut > 0) {
      std::fprintf(told, "%llu markup line%s left out (--keep-markup keeps them)\n",
                   static_cast<unsigned long long>(markupLeftOut), markupLeftOut == 1 ? "" : "s");
    }
  }
  // Never quiet: the output holds characters the lists did not.
  if (malformed > 0) {
    std::fprintf(stderr, "lexmora-cli: %zu malformed UTF-8 character%s of the lists became U+FFFD\n", malformed,
                 malformed == 1 ? "" : "s");
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace lexmora::cli
