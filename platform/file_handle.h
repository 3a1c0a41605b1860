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
