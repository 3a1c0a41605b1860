#pragma once
#include <string>
#include <vector>

namespace lexmora {

// The names of the "*.txt" files of a folder, as the file list shows them: hidden and
// system files left out, sorted alphabetically (letter case aside). Empty for a folder
// that cannot be read.
std::vector<std::string> ListSourceFiles(const std::string& folder);

// ListSourceFiles of the folder and of every folder below it, as paths relative to it with
// "/" between folders ("a.txt", "briefe/1901/b.txt"), in that order (letter case aside).
// Not entered: hidden and system folders, links to folders (a corpus is what lies in its
// folder), the folder skipped (TARGET, when it lies in SOURCE) and a run's dated folders
// (tagged_cl_*, tagged_plaintext_*), which hold lists and texts, not sources.
std::vector<std::string> ListSourceFilesBelow(const std::string& folder, const std::string& skipped);

// How many folders directly in the folder hold sources that ListSourceFilesBelow takes:
// the folders a run of the folder's own files leaves unread.
int SubfoldersWithSources(const std::string& folder, const std::string& skipped);

// The name of a source's recombined text: "tf_" before its file name, in its subfolder
// ("briefe/tf_a.txt").
std::string TextNameOf(const std::string& file);

}  // namespace lexmora
