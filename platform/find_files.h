#pragma once
// Searching folders for files whose name matches a mask.
#include <functional>
#include <string>
#include <vector>

namespace lexmora {

// Whether a file name matches a mask with "*" and "?", letter case aside, as the
// system's file name matching does.
bool MatchesMask(const std::string& name, const std::string& mask);

// Adds to list the full paths (folder + separator + name) of the files in folder that
// match the mask, and with includeSubFolders those of every folder below it: a folder's
// own files first, then each sub-folder completely (depth first), entries in the order
// the file system lists them, hidden and system entries included. A folder that cannot
// be listed adds nothing. Links to folders are never followed, so no loop. An empty
// folder text searches nothing; "C:" alone stands for that drive's root.
// visit is told each folder before it is searched; when it returns false the search
// stops at once. With FileKinds::kExecutables only files IsExecutableFile takes count
// (on POSIX a text file named like a program does not).
enum class FileKinds { kAny, kExecutables };
void FindFiles(const std::string& folder, const std::string& mask, std::vector<std::string>& list,
               bool includeSubFolders, bool clearFirst,
               const std::function<bool(const std::string& folder)>& visit = {}, FileKinds kinds = FileKinds::kAny);

}  // namespace lexmora
