#pragma once
// The texts' metadata from a CSV table: a header row naming the columns, then a row a
// text whose first column names the text's file.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lexmora {

using MetadataColumns = std::vector<std::pair<std::string, std::string>>;

struct TextMetadata {
  std::map<std::string, MetadataColumns> byFile;  // by the file's name below SOURCE
  // What does not fit, each in words that name the table and the row or the file: a row
  // for a file that is not among the texts, a text without a row.
  std::vector<std::string> problems;
};

// Reads the table for these texts (names below SOURCE, "/" between folders). A row names
// its text as the file list does ("briefe/a.txt"), or without ".txt". Fields are
// separated by commas, semicolons or tabs, whichever the header row holds most of
// outside quotes; a field in double quotes may hold them, line breaks and "" for a
// quote. UTF-8 (with or without a mark), else Windows-1252; everything is kept in UTF-8.
// The file's name goes into no column of the row's metadata. Throws Error naming the
// table when it cannot be read, is larger than 64 MB, has no header row, or names a text
// twice.
TextMetadata ReadTextMetadata(const std::filesystem::path& table, const std::vector<std::string>& files);

// The rows of these files, taken out of the table read (a shard's files of a table read
// for the whole corpus).
std::map<std::string, MetadataColumns> TakeRowsOf(TextMetadata& metadata, const std::vector<std::string>& files);

}  // namespace lexmora
