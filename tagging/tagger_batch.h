#pragma once
// The batch file through which the tagger is run: "Pellwick.bat" in the tagger's
// folder, two header lines and then the template's lines.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_claim.h"
#include "platform/text_file.h"

namespace lexmora {

inline constexpr const char* kBatchName = "Pellwick.bat";
inline constexpr const char* kTemplateName = "batchvorl_g.cfg";
// The template for current UTF-8 releases of the tagger, shipped beside the default one.
inline constexpr const char* kUtf8TemplateName = "batchvorl_g_utf8.cfg";
inline constexpr const char* kLanguage = "German";
// The largest template read: a batch of a few lines, with room to spare.
inline constexpr std::size_t kMaxTemplateSize = 1 << 20;

// The folders batch templates are looked for in, in order: the user's settings folder
// (WorkFolderName: a template of their own), the configuration folder of an installed
// program (SystemConfigFolder: the package's template as the administrator edited it),
// the program's folder and its "../share/lexmora" (the templates that come with it).
// Folders that cannot be named are left out, and none comes twice.
std::vector<std::filesystem::path> TemplateFolders(const std::filesystem::path& programFolder);

// The batch template a command uses. chosen (UTF-8) is the user's choice: that file,
// made absolute; a bare name that the current folder does not hold is looked for in
// TemplateFolders, so that "batchvorl_g_utf8.cfg" names the shipped one wherever the
// command runs. Without a choice (empty): the first kTemplateName of TemplateFolders.
// Where nothing is found, the path a message should name (the chosen file, or the
// default beside the program). Throws nothing.
std::filesystem::path BatchTemplateFile(const std::filesystem::path& programFolder, const std::string& chosen);

// The folder part of the tagger path (in the system's own form: on Windows "/" is taken
// too): everything before its last path separator.
std::string TaggerFolder(const std::string& taggerPath);
// The tagger folder less its last four characters, whatever they are (the installation
// folder when the tagger lies in its "bin" folder); empty for four characters or fewer.
std::string TaggerRoot(const std::string& taggerPath);

// The installation folder (UTF-8) as the value of a batch variable (ANSI): every "%"
// doubled, so that the batch reads it back as one. Throws Error, naming the character,
// for a folder that a batch line cannot hold safely: a line break or other control
// character would start a new command, a double quote would end a quoted word early,
// and a character outside the ANSI code page or bytes that are not UTF-8 would name
// another folder.
std::string BatchValueOf(const std::string& folder);

// The batch's lines (ANSI): "@echo off", "set TAGDIR=" + the root's value, the template.
std::vector<std::string> TaggerBatchLines(const std::string& shortRootAnsi,
                                          const std::vector<std::string>& templateLines);

// The template's lines. Only a regular file of at most kMaxTemplateSize bytes is read,
// and nothing past that size: a link to a device, a FIFO, a folder or a larger file
// throws Error naming the file, as does a template that cannot be read.
TextFile ReadBatchTemplate(const std::filesystem::path& templatePath);
// Throws Error when none of the template's commands (lines that are no comment) names %1
// (the text) or none names %2 (the list): such a batch can tag no file, whatever the
// installation holds. Throws as ReadBatchTemplate does.
void RefuseTemplateThatTagsNothing(const std::filesystem::path& templatePath);

// Whether a line of a template is a comment ("rem …" or ":: …", after blanks and "@").
bool IsBatchRemark(std::string_view line);

// The installation's files that the template's lines name, each as a word that starts
// with "%TAGDIR%" (in double quotes up to the closing one, else up to a blank), with the
// installation folder put in and found as the batch's command interpreter finds it
// (CommandFileFor): the tokenizer, its abbreviations, the tagger, its parameter file.
// In the order first named; throws as ReadBatchTemplate does.
std::vector<std::string> InstallationFilesNamed(const std::string& taggerPath,
                                                const std::filesystem::path& templatePath);

// Writes the batch into the tagger folder (or, when the user may not write there, into
// UserTemporaryFolder(); callers run it with TaggerFolder as working folder all the
// same) from the template (read by ReadBatchTemplate) and returns it, claimed for the caller's
// run; writes nothing and returns null unless
// language is exactly "German". Runs that use one installation at once never share a
// batch: each claims the first of "Pellwick.bat", "Pellwick_2.bat", ... that no live
// run holds (one left behind by a crashed run is free again) and holds it until the
// returned object goes; the file stays unless removed with ClaimedFile::Remove. Throws
// Error when the template cannot be read or the batch not written.
std::unique_ptr<ClaimedFile> WriteTaggerBatch(const std::string& taggerPath, const std::string& language,
                                              const std::filesystem::path& templatePath);

}  // namespace lexmora
