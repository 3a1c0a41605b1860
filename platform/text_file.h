#pragma once
// Text files as the program reads and writes them. A UTF-8, UTF-16 or UTF-32 byte-order
// mark (either byte order) selects that encoding; without one, UTF-16 is told by the
// zero bytes of the first chunk read (ZeroBytesOf), otherwise the bytes are ANSI. In
// memory the text is ANSI bytes. All functions throw Error when the file cannot be opened,
// read, created or written.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_handle.h"
#include "text_decoder.h"

namespace lexmora {

struct TextFile {
  std::vector<std::string> lines;  // ANSI bytes, without line breaks
  TextEncoding encoding = TextEncoding::Ansi;
};

inline constexpr std::size_t kAllLines = static_cast<std::size_t>(-1);

// The file's lines, or its first maxLines lines (reading no further than they need).
TextFile ReadTextFile(const std::filesystem::path& path, std::size_t maxLines = kAllLines);

// The lines of a file's bytes already in hand, decoded as ReadTextFile decodes them.
TextFile TextFileFromBytes(std::string_view bytes);

// The whole text of a file in ANSI, line breaks as they stand.
std::string ReadAnsiText(const std::filesystem::path& path);

// Reads a file in chunks of about chunkSize bytes and hands each chunk's ANSI text to
// the sink; memory stays bounded whatever the file's size.
void ReadAnsiChunks(const std::filesystem::path& path,
                    const std::function<void(std::string_view)>& sink,
                    std::size_t chunkSize = 1 << 20);

// Reads a regular file's bytes as they are, in chunks of about chunkSize bytes (at
// least four, each full but the last), until its end or until at least limit bytes were
// read. Opens as OpenRegularFile does: a FIFO, a device or a folder is refused
// at once.
void ReadByteChunks(const std::filesystem::path& path, const std::function<void(std::string_view)>& sink,
                    std::size_t chunkSize = 1 << 20, std::size_t limit = static_cast<std::size_t>(-1));

// The same chunks, taken one at a time as the reader asks for them, for a reader that
// walks two files side by side. Throws as ReadByteChunks does.
class ByteChunkReader {
 public:
  explicit ByteChunkReader(const std::filesystem::path& path, std::size_t chunkSize = 1 << 20);
  // A file opened already (OpenRegularFileIn); path names it in errors.
  ByteChunkReader(FileHandle file, const std::filesystem::path& path, std::size_t chunkSize = 1 << 20);
  // The next chunk, valid until the next call; empty at the file's end.
  std::string_view Next();

 private:
  std::filesystem::path path_;
  FileHandle file_;
  std::string buffer_;
};

// Every line followed by CR LF, in the given encoding with its mark (none for ANSI).
void WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                    TextEncoding encoding = TextEncoding::Ansi);

// Exactly the text, as ANSI bytes, nothing added.
void WriteAnsiText(const std::filesystem::path& path, std::string_view text);

}  // namespace lexmora
