#include "text_metadata.h"

#include <map>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/unicode_text.h"
#include "transfer/distinct_names.h"

namespace lexmora {
namespace {

constexpr std::size_t kLargestTable = 64 << 20;

// The separator the header row holds most of, outside quotes: a table saved by a German
// spreadsheet separates with semicolons.
char SeparatorOf(std::string_view text) {
  std::size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++counts[0];
    if (c == ';') ++counts[1];
    if (c == '\t') ++counts[2];
  }
  if (counts[1] > counts[0] && counts[1] >= counts[2]) return ';';
  if (counts[2] > counts[0] && counts[2] > counts[1]) return '\t';
  return ',';
}

struct Row {
  std::vector<std::string> fields;
  std::size_t line = 0;  // where it starts, from 1
};

std::vector<Row> RowsOf(std::string_view text, char separator) {
  std::vector<Row> rows;
  Row row;
  std::string field;
  bool quoted = false, any = false;
  std::size_t line = 1;
  row.line = 1;
  const auto endRow = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    // A row of one empty field is an empty line: skipped.
    if (row.fields.size() > 1 || !row.fields[0].empty()) rows.push_back(std::move(row));
    row = Row{};
    row.line = line;
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A line ends at LF, CR LF and a lone CR (as an old Mac spreadsheet saves).
    const bool lineEnd = c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (lineEnd) ++line;
        field += c;
      }
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = any = true;
    } else if (c == separator) {
      row.fields.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (lineEnd) {
      ++line;
      endRow();
    } else if (c != '\r') {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) endRow();
  return rows;
}

std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

TextMetadata ReadTextMetadata(const std::filesystem::path& table, const std::vector<std::string>& files) {
  const std::string name = Utf8Path(table);
  std::string text = ReadRegularFileHead(table, kLargestTable + 1);
  if (text.size() > kLargestTable) throw Error(name + ": larger than the 64 MB a metadata table may have");
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.erase(0, 3);
  } else if (!IsValidUtf8(text)) {
    text = Utf8FromAnsi(text);
  }
  std::vector<Row> rows = RowsOf(text, SeparatorOf(text));
  if (rows.empty()) throw Error(name + ": no header row (the columns' names, the file's first)");
  // Each column's name once: a text's values are kept by name (in the manifest too), so a
  // second "Autor" is "Autor_2" rather than lost.
  std::vector<std::string> columns;
  DistinctNames names;
  for (std::size_t i = 0; i < rows[0].fields.size(); ++i) {
    const std::string column = Trimmed(rows[0].fields[i]);
    columns.push_back(names.Take(column.empty() ? "column" + std::to_string(i + 1) : column));
  }
  // A row names a text by its name, or, for a name that is no UTF-8, as the outputs and
  // messages show it ("k\xE4se.txt") or as its bytes read in ANSI ("käse.txt"): the table
  // is UTF-8 or ANSI text, which never holds the name's own bytes.
  std::map<std::string, std::string> known;
  for (const std::string& file : files) known.emplace(file, file);
  for (const std::string& file : files) {
    if (IsValidUtf8(file)) continue;
    known.emplace(Utf8WithBadBytesEscaped(file), file);
    known.emplace(Utf8FromAnsi(file), file);
  }
  TextMetadata metadata;
  std::map<std::string, std::size_t> rowOf;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const std::string named = Trimmed(row.fields[0]);
    auto found = known.find(named);
    if (found == known.end()) found = known.find(named + ".txt");
    const std::string where = name + ": line " + std::to_string(row.line);
    if (found == known.end()) {
      metadata.problems.push_back(where + ": no text " + named + " among the files of the run");
      continue;
    }
    const std::string& file = found->second;
    if (const auto [at, fresh] = rowOf.emplace(file, row.line); !fresh) {
      throw Error(where + ": " + Utf8WithBadBytesEscaped(file) + " has a row already, on line " +
                  std::to_string(at->second));
    }
    MetadataColumns& values = metadata.byFile[file];
    for (std::size_t i = 1; i < columns.size(); ++i) {
      values.emplace_back(columns[i], i < row.fields.size() ? Trimmed(row.fields[i]) : "");
    }
    if (row.fields.size() > columns.size()) {
      metadata.problems.push_back(where + ": " + std::to_string(row.fields.size() - columns.size()) +
                                  " fields more than the header has columns; left out");
    }
  }
  for (const std::string& file : files) {
    if (!metadata.byFile.contains(file)) {
      metadata.problems.push_back(name + ": no row for " + Utf8WithBadBytesEscaped(file));
    }
  }
  return metadata;
}

std::map<std::string, MetadataColumns> TakeRowsOf(TextMetadata& metadata, const std::vector<std::string>& files) {
  std::map<std::string, MetadataColumns> rows;
  for (const std::string& file : files) {
    if (auto found = metadata.byFile.find(file); found != metadata.byFile.end()) rows[file] = std::move(found->second);
  }
  return rows;
}

}  // namespace lexmora
