// lexmora-cli convert: tagged lists as vertical text or CoNLL-U.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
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
                                      bool& paragraphs) {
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
      std::fprintf(stderr, "lexmora-cli: %s: not in the run's list folder; left out\n", Shown(Utf8Path(list)).c_str());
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
  std::optional<TextEncoding> encoding;  // none: each line as it reads
  std::vector<ListToConvert> lists;
  bool paragraphs = words.keepParagraphs;
  if (!words.fromRun.empty()) {
    bool runKeptParagraphs = false;
    lists = ListsOfRun(words.fromRun, encoding, runKeptParagraphs);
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
  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  if (ec) throw CannotCreateError(outputFolder, ec);

  int written = 0, failed = 0;
  std::uint64_t markupLeftOut = 0;
  for (const OutputFormat format : formats) {
    if (words.oneFile) {
      // All texts in one file, in the order given: a list that cannot be read ends it,
      // as a file with a text missing would tell less than none.
      const fs::path output = outputFolder / ("corpus" + ExtensionOf(format));
      FileReplacement file(output);
      auto writer = MakeFormatWriter(format, options, [&](std::string_view bytes) {
        WriteAll(file.Stream(), bytes, file.TemporaryPath());
      });
      for (const ListToConvert& item : lists) FeedList(item.list, encoding, item.text, *writer, SourceFor(format, item));
      file.Commit();
      markupLeftOut += writer->MarkupLeftOut();
      ++written;
      if (words.verbose) std::printf("wrote %s\n", Shown(Utf8Path(output)).c_str());
      continue;
    }
    for (const ListToConvert& item : lists) {
      const fs::path output = outputFolder / PathFromUtf8(NativePath(OutputNameOf(format, item.name)));
      try {
        fs::create_directories(output.parent_path(), ec);
        markupLeftOut += WriteListInFormat(format, item.list, encoding, item.text, options, output, SourceFor(format, item));
        ++written;
        if (words.verbose) std::printf("wrote %s\n", Shown(Utf8Path(output)).c_str());
      } catch (const Error& error) {
        ++failed;
        std::fprintf(stderr, "lexmora-cli: %s\n", Shown(error.English(), false).c_str());
      }
    }
  }
  if (!words.quiet) {
    std::printf("%d file%s written in %s", written, written == 1 ? "" : "s", Shown(Utf8Path(outputFolder)).c_str());
    if (failed > 0) std::printf(", %d failed", failed);
    std::printf("\n");
    if (markupLeftOut > 0) {
      std::printf("%llu markup line%s left out (--keep-markup keeps them)\n",
                  static_cast<unsigned long long>(markupLeftOut), markupLeftOut == 1 ? "" : "s");
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace lexmora::cli
