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
#include "transfer/stream_transfer.h"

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

// The tags of the lists written in the formats, counted against the table (the UTF-8
// sets of its rows, which must outlive this), each list's given to a check once the list
// is read (TaggedListConverter::SetTagCheck has the same for texts).
class FormatTags {
 public:
  FormatTags(const TargetSets& utf8Sets, TagCheck check) : cache_(utf8Sets), check_(std::move(check)) {}
  // A list starts (what a list that could not be read whole counted goes).
  void StartList() { cache_.TakeTally(); }
  void Count(std::string_view utf8Tag) { cache_.Of(utf8Tag); }
  // The list read is at its end: its tags, given to the check (which may throw).
  const TagTally& EndList();
  const TagTally& Last() const { return last_; }

 private:
  MembershipCache cache_;
  TagCheck check_;
  TagTally last_;
};

// What writing a list in a format left out or repaired.
struct ListInFormat {
  std::uint64_t markupLeftOut = 0;
  std::size_t malformed = 0;  // bytes of a UTF-8 list that formed no character (FeedList)
};

// Every line of the list in UTF-8: from the list's encoding when it is known, else each
// line as UTF-8 when it is valid UTF-8 and as ANSI when not (a mark at its start tells
// UTF-8 too). In a UTF-8 list, each byte that forms no character becomes U+FFFD, counted
// in malformed. Throws the "cannot be opened" error.
void ForEachListLineInUtf8(ByteChunkReader& list, std::optional<TextEncoding> listEncoding,
                           const std::function<void(const TaggedLine&)>& visit, std::size_t& malformed);

struct AlignedSource;

// Feeds the list's lines to the writer as one text, in UTF-8 (ForEachListLineInUtf8);
// returns how many bytes of a UTF-8 list became U+FFFD. With tags, its tags are counted
// there and EndList'ed after its last line. With its source, the list is read beside it
// (SourceAligner), and the writer learns where each token stood. Throws the "cannot be
// opened" error, what the check of tags throws, and Error when the source cannot be read
// or changed since it was scanned.
std::size_t FeedList(const std::filesystem::path& list, std::optional<TextEncoding> listEncoding, const FormatText& text,
                     FormatWriter& writer, FormatTags* tags = nullptr, const AlignedSource* source = nullptr);

// Writes the list as a file of its own in the format (not kText): through the one writer
// for files, so that an error leaves no part of it, nor does a check of tags that throws.
// Throws Error naming the file that could not be read or written.
ListInFormat WriteListInFormat(OutputFormat format, const std::filesystem::path& list,
                                std::optional<TextEncoding> listEncoding, const FormatText& text,
                                const FormatOptions& options, const std::filesystem::path& output,
                                FormatTags* tags = nullptr, const AlignedSource* source = nullptr);

// The writer of a format (not kText).
std::unique_ptr<FormatWriter> MakeFormatWriter(OutputFormat format, const FormatOptions& options,
                                               FormatWriter::Sink sink);

}  // namespace lexmora
