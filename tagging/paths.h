#pragma once
// Folder and file texts as the window holds them (UTF-8), and the tests on them that
// the commands make.
#include <filesystem>
#include <string>

namespace lexmora {

// folder + separator + name, with exactly one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether the text names an existing file (a folder does not count).
bool IsExistingFile(const std::string& path);
// Whether the text names an existing folder. Only a full path counts, so the label
// texts "[...]" and "" never name one, whatever the current folder holds.
bool IsExistingFolder(const std::string& path);

// "." and every character that a folder name cannot hold, or should not (a control
// character), replaced by "_".
std::string RunStampFrom(std::string shortDate);

}  // namespace lexmora
