#pragma once
// The sources a run takes when a list file names them (--files-from).
#include <string>
#include <vector>

namespace lexmora::cli {

// The names that the file list names, one a line, relative to SOURCE, in the list's
// order: blank lines skipped, a name given twice taken once, "./a.txt" read as "a.txt".
// A line's CR and a UTF-8 mark at the start are not part of a name. Throws UsageError,
// naming the list, its line and the name, for a name that leaves SOURCE (absolute, or
// through ".."), lies in a subfolder of it (unless inSubfolders: then it is named with "/"
// between folders), is not *.txt, does not exist or is not a file; and for a list that
// cannot be read, is larger than kFileListLimit or names no file.
std::vector<std::string> SourceFilesFrom(const std::string& listFile, const std::string& sourceFolder,
                                         bool inSubfolders = false);

// Lists larger than this are refused unread: 16 MB is some hundred thousand names.
inline constexpr std::size_t kFileListLimit = 16u << 20;

}  // namespace lexmora::cli
