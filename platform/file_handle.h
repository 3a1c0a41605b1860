#pragma once
// Files opened through the platform, so that wide file names work on Windows.
// Each opener throws Error with the file layer's message when the file cannot be had.
#include <cstdio>
#include <filesystem>
#include <memory>

namespace lexmora {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens an existing file for reading in binary mode.
FileHandle OpenForReading(const std::filesystem::path& path);
// Creates (or truncates) a file for writing in binary mode.
FileHandle CreateForWriting(const std::filesystem::path& path);
// Writes all bytes and flushes; throws the "cannot be created" error on failure.
void WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path);

}  // namespace lexmora

namespace lexmora {

// The whole file's bytes; throws the "cannot be opened" error.
std::string ReadFileBytes(const std::filesystem::path& path);

// Writes the bytes to a temporary file in the same folder and renames it over path, so
// that a failed write never leaves a damaged file behind. Throws the "cannot be created"
// error for path.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace lexmora
