#pragma once
// A run's or convert's outputs in the corpus formats: which formats, where they go, and
// a tagged list written in one of them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "platform/unicode_text.h"
#include "transfer/corpus_format.h"

namespace lexmora {

enum class OutputFormat { kText, kVerticalText, kConllu };

// The word that names it on the command line and in the manifest: "text", "vrt", "conllu".
std::string_view FormatWord(OutputFormat format);
// The format a word names; none for another word.
std::optional<OutputFormat> FormatNamed(std::string_view word);
// The dated folder's prefix ("tagged_vrt_") and a file's extension (".vrt"); the text's
// are "tagged_plaintext_" and ".txt".
std::string FolderPrefixOf(OutputFormat format);
std::string ExtensionOf(OutputFormat format);
// The output's name for a source's name below SOURCE: "briefe/a.txt" becomes
// "briefe/tf_a.txt", "briefe/a.vrt" or "briefe/a.conllu".
std::string OutputNameOf(OutputFormat format, const std::string& sourceName);

// The text's names in the formats: its file below SOURCE and its id, the file without
// ".txt".
FormatText FormatTextOf(const std::string& sourceName);

// Every line of the list in UTF-8: from the list's encoding when it is known, else each
// line as UTF-8 when it is valid UTF-8 and as ANSI when not (a mark at its start tells
// UTF-8 too). Throws the "cannot be opened" error.
void ForEachListLineInUtf8(ByteChunkReader& list, std::optional<TextEncoding> listEncoding,
                           const std::function<void(const TaggedLine&)>& visit);

struct AlignedSource;

// Feeds the list's lines to the writer as one text, in UTF-8 (ForEachListLineInUtf8).
// With its source, the list is read beside it (SourceAligner), and the writer learns
// where each token stood. Throws the "cannot be opened" error, and Error when the source
// cannot be read or changed since it was scanned.
void FeedList(const std::filesystem::path& list, std::optional<TextEncoding> listEncoding, const FormatText& text,
              FormatWriter& writer, const AlignedSource* source = nullptr);

// Writes the list as a file of its own in the format (not kText): through the one writer
// for files, so that an error leaves no part of it. Returns the markup lines left out.
// Throws Error naming the file that could not be read or written.
std::uint64_t WriteListInFormat(OutputFormat format, const std::filesystem::path& list,
                                std::optional<TextEncoding> listEncoding, const FormatText& text,
                                const FormatOptions& options, const std::filesystem::path& output,
                                const AlignedSource* source = nullptr);

// The writer of a format (not kText).
std::unique_ptr<FormatWriter> MakeFormatWriter(OutputFormat format, const FormatOptions& options,
                                               FormatWriter::Sink sink);

}  // namespace lexmora
