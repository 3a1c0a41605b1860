#include "format_outputs.h"

#include "list_stats.h"
#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "source_alignment.h"
#include "source_files.h"

namespace lexmora {

namespace fs = std::filesystem;

std::string_view FormatWord(OutputFormat format) {
  switch (format) {
    case OutputFormat::kText: return "text";
    case OutputFormat::kVerticalText: return "vrt";
    case OutputFormat::kConllu: return "conllu";
  }
  return "text";
}

std::optional<OutputFormat> FormatNamed(std::string_view word) {
  for (const OutputFormat format : {OutputFormat::kText, OutputFormat::kVerticalText, OutputFormat::kConllu}) {
    if (FormatWord(format) == word) return format;
  }
  return std::nullopt;
}

std::string FolderPrefixOf(OutputFormat format) {
  if (format == OutputFormat::kText) return "tagged_plaintext_";
  std::string prefix = "tagged_";
  (prefix += FormatWord(format)) += '_';
  return prefix;
}

std::string ExtensionOf(OutputFormat format) {
  if (format == OutputFormat::kText) return ".txt";
  std::string extension = ".";
  extension += FormatWord(format);
  return extension;
}

namespace {

// The name without ".txt": "briefe/a.txt" is "briefe/a".
std::string WithoutTxt(std::string name) {
  if (name.size() > 4 && name.ends_with(".txt")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

std::string OutputNameOf(OutputFormat format, const std::string& sourceName) {
  if (format == OutputFormat::kText) return TextNameOf(sourceName);
  return WithoutTxt(sourceName) + ExtensionOf(format);  // the file keeps the source's very bytes
}

FormatText FormatTextOf(const std::string& sourceName) {
  // The formats are UTF-8 throughout: a name's bytes that are no UTF-8 (a Windows-1252
  // "k\xE4se.txt" from an old disk) are written as the manifest writes them.
  FormatText text;
  text.file = Utf8WithBadBytesEscaped(sourceName);
  text.id = WithoutTxt(text.file);
  return text;
}

const TagTally& FormatTags::EndList() {
  last_ = cache_.TakeTally();
  if (check_) check_(last_);
  return last_;
}

void ForEachListLineInUtf8(ByteChunkReader& list, std::optional<TextEncoding> listEncoding,
                           const std::function<void(const TaggedLine&)>& visit, std::size_t& malformed) {
  ForEachTaggedLine(list, [&](const TaggedLine& line) {
    const bool valid = IsValidUtf8(line.token) && IsValidUtf8(line.pos) && IsValidUtf8(line.lemma);
    if (valid && listEncoding != TextEncoding::Ansi) {
      visit(line);
      return;
    }
    // The three fields each on its own: TABs are ASCII, so the cuts stay where they were.
    // A UTF-8 list's bytes that form no character become U+FFFD, counted; a list of no
    // told encoding is read line by line, as ANSI where a line is no UTF-8.
    const auto field = [&](std::string_view bytes) {
      return listEncoding == TextEncoding::Utf8 ? Utf8FromText(bytes, TextEncoding::Utf8, malformed) : Utf8FromAnsi(bytes);
    };
    const std::string token = field(line.token), pos = field(line.pos), lemma = field(line.lemma);
    visit({token, pos, lemma});
  });
}

std::size_t FeedList(const fs::path& list, std::optional<TextEncoding> listEncoding, const FormatText& text,
                     FormatWriter& writer, FormatTags* tags, const AlignedSource* source) {
  if (tags) tags->StartList();
  writer.StartText(text);
  ByteChunkReader lines(list);
  std::size_t malformed = 0;
  // Tags are counted as the writer gets them, in UTF-8.
  const auto counted = [&](const TaggedLine& line) -> const TaggedLine& {
    if (tags) tags->Count(line.pos);
    return line;
  };
  if (source == nullptr) {
    ForEachListLineInUtf8(lines, listEncoding, [&](const TaggedLine& line) { writer.Line(counted(line)); }, malformed);
  } else {
    DecodedSource decoded(source->path, source->scan);
    SourceAligner aligner([&](std::string& out) { return decoded.Next(out); },
                          listEncoding.value_or(TextEncoding::Utf8) == TextEncoding::Ansi);
    ForEachListLineInUtf8(lines, listEncoding, [&](const TaggedLine& line) {
      writer.PlacedLine(counted(line), aligner.PlaceLine(line));
    }, malformed);
    aligner.Finish();  // the source read to its end: one that changed since is told
  }
  writer.EndText();
  if (tags) tags->EndList();
  return malformed;
}

std::unique_ptr<FormatWriter> MakeFormatWriter(OutputFormat format, const FormatOptions& options,
                                               FormatWriter::Sink sink) {
  if (format == OutputFormat::kConllu) return MakeConlluWriter(options, std::move(sink));
  return MakeVerticalTextWriter(options, std::move(sink));
}

ListInFormat WriteListInFormat(OutputFormat format, const fs::path& list, std::optional<TextEncoding> listEncoding,
                               const FormatText& text, const FormatOptions& options, const fs::path& output,
                               FormatTags* tags, const AlignedSource* source) {
  FileReplacement file(output);
  auto writer = MakeFormatWriter(format, options, [&](std::string_view bytes) {
    WriteAll(file.Stream(), bytes, file.TemporaryPath());
  });
  const std::size_t malformed = FeedList(list, listEncoding, text, *writer, tags, source);
  file.Commit();
  return {writer->MarkupLeftOut(), malformed};
}

}  // namespace lexmora
