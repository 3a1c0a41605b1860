#pragma once
// The batch file through which the tagger is run: "Pellwick.bat" in the tagger's
// folder, two header lines and then the template's lines.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lexmora {

inline constexpr const char* kBatchName = "Pellwick.bat";
inline constexpr const char* kTemplateName = "batchvorl_g.cfg";
inline constexpr const char* kLanguage = "German";

// The folder part of the tagger path: everything before its last path separator.
std::string TaggerFolder(const std::string& taggerPath);
// The tagger folder less its last four characters, whatever they are (the installation
// folder when the tagger lies in its "bin" folder); empty for four characters or fewer.
std::string TaggerRoot(const std::string& taggerPath);

// The batch's lines (ANSI): "@echo off", "set TAGDIR=" + the short root, the template.
std::vector<std::string> TaggerBatchLines(const std::string& shortRootAnsi,
                                          const std::vector<std::string>& templateLines);

// Writes the batch into the tagger folder from the template (read as a text file) and
// returns its path; writes nothing and returns nothing unless language is exactly
// "German". Throws Error when the template cannot be read or the batch not written.
std::optional<std::filesystem::path> WriteTaggerBatch(const std::string& taggerPath,
                                                      const std::string& language,
                                                      const std::filesystem::path& templatePath);

// Deletes the batch if it exists; a failure is not reported.
void DeleteTaggerBatch(const std::filesystem::path& batch);

}  // namespace lexmora
