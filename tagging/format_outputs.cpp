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

void ForEachListLineInUtf8(ByteChunkReader& list, std::optional<TextEncoding> listEncoding,
                           const std::function<void(const TaggedLine&)>& visit) {
  ForEachTaggedLine(list, [&](const TaggedLine& line) {
    const bool asIs = listEncoding ? *listEncoding == TextEncoding::Utf8
                                   : IsValidUtf8(line.token) && IsValidUtf8(line.pos) && IsValidUtf8(line.lemma);
    if (asIs) {
      visit(line);
      return;
    }
    // The three fields, each from ANSI: TABs are ASCII, so the cuts stay where they were.
    const std::string token = Utf8FromAnsi(line.token), pos = Utf8FromAnsi(line.pos), lemma = Utf8FromAnsi(line.lemma);
    visit({token, pos, lemma});
  });
}

void FeedList(const fs::path& list, std::optional<TextEncoding> listEncoding, const FormatText& text,
              FormatWriter& writer, const AlignedSource* source) {
  writer.StartText(text);
  ByteChunkReader lines(list);
  if (source == nullptr) {
    ForEachListLineInUtf8(lines, listEncoding, [&](const TaggedLine& line) { writer.Line(line); });
  } else {
    DecodedSource decoded(source->path, source->scan);
    SourceAligner aligner([&](std::string& out) { return decoded.Next(out); },
                          listEncoding.value_or(TextEncoding::Utf8) == TextEncoding::Ansi);
    ForEachListLineInUtf8(lines, listEncoding, [&](const TaggedLine& line) {
      writer.PlacedLine(line, aligner.PlaceLine(line));
    });
    aligner.Finish();  // the source read to its end: one that changed since is told
  }
  writer.EndText();
}

std::unique_ptr<FormatWriter> MakeFormatWriter(OutputFormat format, const FormatOptions& options,
                                               FormatWriter::Sink sink) {
  if (format == OutputFormat::kConllu) return MakeConlluWriter(options, std::move(sink));
  return MakeVerticalTextWriter(options, std::move(sink));
}

std::uint64_t WriteListInFormat(OutputFormat format, const fs::path& list, std::optional<TextEncoding> listEncoding,
                                const FormatText& text, const FormatOptions& options, const fs::path& output,
                                const AlignedSource* source) {
  FileReplacement file(output);
  auto writer = MakeFormatWriter(format, options, [&](std::string_view bytes) {
    WriteAll(file.Stream(), bytes, file.TemporaryPath());
  });
  FeedList(list, listEncoding, text, *writer, source);
  file.Commit();
  return writer->MarkupLeftOut();
}

}  // namespace lexmora
