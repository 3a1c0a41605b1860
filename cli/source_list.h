#pragma once
// The sources a run takes: those a list file names (--files-from), and what it leaves
// unread of SOURCE.
#include <string>
#include <vector>

namespace lexmora::cli {

// The names that the file list names, one a line, relative to SOURCE, in the list's
// order: blank lines skipped, a name given twice taken once, "./a.txt" read as "a.txt".
// A line's CR and a UTF-8 mark at the start are not part of a name. Throws UsageError,
// naming the list, its line and the name, for a name that leaves SOURCE (absolute, or
// through ".."), lies in a subfolder of it, is not *.txt, does not exist or is not a
// file; and for a list that cannot be read, is larger than kFileListLimit or names no file.
std::vector<std::string> SourceFilesFrom(const std::string& listFile, const std::string& sourceFolder);

// Lists larger than this are refused unread: 16 MB is some hundred thousand names.
inline constexpr std::size_t kFileListLimit = 16u << 20;

// How many folders directly in SOURCE hold a *.txt file, at any depth (links to folders
// not followed): the folders a run of SOURCE's own files leaves unread. The folder
// skipped (TARGET, when it lies in SOURCE) is not counted.
int SubfoldersWithTexts(const std::string& sourceFolder, const std::string& skipped);

}  // namespace lexmora::cli
