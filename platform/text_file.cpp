#include "text_file.h"

#include <algorithm>
#include <cerrno>

#include "error.h"
#include "file_handle.h"
#include "line_splitter.h"

namespace lexmora {
namespace {

constexpr std::size_t kChunkSize = 1 << 20;

std::string_view ReadChunk(std::FILE* file, std::string& buffer, const std::filesystem::path& path) {
  const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
  if (got < buffer.size() && std::ferror(file)) throw CannotOpenError(path, errno);
  return std::string_view(buffer.data(), got);
}

// The encoding a text's first bytes tell: its mark, or without one UTF-16 that its zero
// bytes tell; else ANSI.
DetectedEncoding EncodingOfHead(std::string_view head) {
  DetectedEncoding detected = DetectEncoding(head);
  if (detected.markLength == 0) {
    const ZeroBytes zeros = ZeroBytesOf(head);
    if (zeros == ZeroBytes::kUtf16LE) detected.encoding = TextEncoding::Utf16LE;
    if (zeros == ZeroBytes::kUtf16BE) detected.encoding = TextEncoding::Utf16BE;
  }
  return detected;
}

// Decodes the file chunk by chunk, until its end or until enough() says so; returns the
// encoding its mark announced, or that its first chunk's zero bytes tell. ANSI chunks go
// to the sink as they were read, without a copy.
TextEncoding DecodeFile(const std::filesystem::path& path, std::size_t chunkSize,
                        const std::function<void(std::string_view)>& sink,
                        const std::function<bool()>& enough = [] { return false; }) {
  FileHandle file = OpenForReading(path);
  // No larger than the file: a fresh megabyte costs more than reading a small text.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size < chunkSize) chunkSize = std::max<std::size_t>(size + 1, 4);
  std::string buffer(chunkSize, '\0');
  std::string_view chunk = ReadChunk(file.get(), buffer, path);
  const DetectedEncoding detected = EncodingOfHead(chunk);
  TextDecoder decoder(detected.encoding);
  std::string ansi;
  chunk.remove_prefix(detected.markLength);
  if (chunk.empty()) chunk = ReadChunk(file.get(), buffer, path);  // the first chunk was the mark alone
  for (; !chunk.empty() && !enough();
       chunk = ReadChunk(file.get(), buffer, path)) {
    if (detected.encoding == TextEncoding::Ansi) {
      sink(chunk);
      continue;
    }
    ansi.clear();
    decoder.Decode(chunk, ansi);
    if (!ansi.empty()) sink(ansi);
  }
  ansi.clear();
  decoder.Finish(ansi);
  if (!ansi.empty()) sink(ansi);
  return detected.encoding;
}

}  // namespace

TextFile ReadTextFile(const std::filesystem::path& path, std::size_t maxLines) {
  TextFile result;
  LineSplitter splitter;
  auto add = [&](std::string_view line, LineTabs) {
    if (result.lines.size() < maxLines) result.lines.emplace_back(line);
  };
  auto enough = [&] { return result.lines.size() >= maxLines; };
  // A few lines are read in small chunks: a huge text costs no more than they need.
  const std::size_t chunkSize = maxLines == kAllLines ? kChunkSize : 1 << 16;
  result.encoding = DecodeFile(path, chunkSize, [&](std::string_view ansi) { splitter.Feed(ansi, add); }, enough);
  if (!enough()) splitter.Finish(add);
  return result;
}

TextFile TextFileFromBytes(std::string_view bytes) {
  TextFile result;
  const DetectedEncoding detected = EncodingOfHead(bytes);
  result.encoding = detected.encoding;
  TextDecoder decoder(detected.encoding);
  std::string ansi;
  decoder.Decode(bytes.substr(detected.markLength), ansi);
  decoder.Finish(ansi);
  LineSplitter splitter;
  auto add = [&](std::string_view line, LineTabs) { result.lines.emplace_back(line); };
  splitter.Feed(ansi, add);
  splitter.Finish(add);
  return result;
}

std::string ReadAnsiText(const std::filesystem::path& path) {
  std::string text;
  DecodeFile(path, kChunkSize, [&](std::string_view ansi) { text.append(ansi); });
  return text;
}

void ReadAnsiChunks(const std::filesystem::path& path,
                    const std::function<void(std::string_view)>& sink, std::size_t chunkSize) {
  DecodeFile(path, chunkSize < 4 ? 4 : chunkSize, sink);
}

ByteChunkReader::ByteChunkReader(const std::filesystem::path& path, std::size_t chunkSize)
    : ByteChunkReader(OpenRegularFile(path), path, chunkSize) {}

ByteChunkReader::ByteChunkReader(FileHandle file, const std::filesystem::path& path, std::size_t chunkSize)
    : path_(path), file_(std::move(file)) {
  // No larger than the file: a fresh megabyte costs more than reading a small list.
  if (std::fseek(file_.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(file_.get());
    if (size >= 0 && static_cast<unsigned long>(size) < chunkSize) chunkSize = static_cast<std::size_t>(size) + 1;
    std::rewind(file_.get());
  }
  buffer_.assign(std::max<std::size_t>(chunkSize, 4), '\0');
}

std::string_view ByteChunkReader::Next() { return ReadChunk(file_.get(), buffer_, path_); }

void ReadByteChunks(const std::filesystem::path& path, const std::function<void(std::string_view)>& sink,
                    std::size_t chunkSize, std::size_t limit) {
  ByteChunkReader reader(path, chunkSize);
  std::size_t read = 0;
  for (std::string_view chunk = reader.Next(); !chunk.empty() && read < limit; chunk = reader.Next()) {
    read += chunk.size();
    sink(chunk);
  }
}

void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    TextEncoding encoding) {
  std::string ansi;
  for (const std::string& line : lines) {
    ansi += line;
    ansi += "\r\n";
  }
  std::string bytes(ByteOrderMark(encoding));
  bytes += EncodeAnsi(ansi, encoding);
  WriteFileAtomically(path, bytes);
}

void WriteAnsiText(const std::filesystem::path& path, std::string_view text) {
  WriteFileAtomically(path, text);
}

}  // namespace lexmora
