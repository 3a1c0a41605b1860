#include "tag_file.h"

#include <cstring>
#include <optional>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/text_decoder.h"
#include "platform/text_file.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

std::string WhyItFailed(const ProgramOutcome& run, std::chrono::seconds timeLimit) {
  if (!run.started) return "the tagger batch could not be started";
  if (run.timedOut) {
    return "the tagger ran longer than " + std::to_string(timeLimit.count()) + " s and was stopped";
  }
  if (run.exitCode != 0) return "the tagger ended with exit code " + std::to_string(run.exitCode);
  return {};
}

}  // namespace

bool HoldsAWord(std::string_view bytes) {
  bytes.remove_prefix(DetectEncoding(bytes).markLength);
  for (const char c : bytes) {
    // NUL counts as blank: the high bytes of UTF-16 and UTF-32 text.
    if (c != '\0' && std::strchr(" \t\r\n\f\v", c) == nullptr) return true;
  }
  return false;
}

TextEncoding ParameterFileEncoding(const fs::path& parameterFile) {
  constexpr std::size_t kLookedAt = 4 << 20;
  std::string head;
  try {
    ReadByteChunks(parameterFile, [&](std::string_view chunk) { head.append(chunk); }, 1 << 20, kLookedAt);
  } catch (const Error&) {
    return TextEncoding::Ansi;
  }
  std::size_t sequences = 0, loneBytes = 0;
  for (std::size_t i = 0; i < head.size();) {
    const unsigned char lead = static_cast<unsigned char>(head[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    bool whole = length > 0 && i + length <= head.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(head[i + k]) & 0xC0) == 0x80;
    if (whole) {
      ++sequences;
      i += length;
    } else {
      ++loneBytes;
      ++i;
    }
  }
  return sequences > loneBytes ? TextEncoding::Utf8 : TextEncoding::Ansi;
}

std::string TaggerWords(const std::string& errorOutput) {
  std::string words = IsValidUtf8(errorOutput) ? errorOutput : Utf8FromAnsi(errorOutput);
  const std::size_t first = words.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return words.substr(first, words.find_last_not_of(" \t\r\n") - first + 1);
}

TaggingVerdict TagFile(const fs::path& batch, const fs::path& workingFolder, const std::string& source,
                       const std::string& list, std::chrono::seconds timeLimit, const TaggerText& tagger,
                       bool keepEmpty) {
  TaggingVerdict verdict;
  verdict.failure.file = Utf8Path(PathFromUtf8(source).filename());
  const auto started = std::chrono::steady_clock::now();
  struct Timer {
    TaggingVerdict& verdict;
    std::chrono::steady_clock::time_point started;
    ~Timer() { verdict.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }
  } timer{verdict, started};
  try {
    // Read before the tagger runs: a tagger that deletes its input cannot hide that the
    // text held words.
    const fs::path sourcePath = PathFromUtf8(source);
    const std::optional<FileId> sourceId = FileIdOf(sourcePath);
    const std::string bytes = ReadFileBytes(sourcePath);
    verdict.source = {bytes.size(), ModifiedTimeOf(sourcePath), ContentHash(bytes)};
    const bool holdsAWord = HoldsAWord(bytes);
    // The tagger reads its own encoding only: anything else is given as a copy.
    verdict.sourceForm = FormOf(bytes, tagger.sourceChoice);
    std::optional<FileReplacement> copy;
    std::string taggerInput = source;
    if (verdict.sourceForm.encoding != tagger.encoding || verdict.sourceForm.mark) {
      const std::string_view text = std::string_view(bytes).substr(DetectEncoding(bytes).markLength);
      copy.emplace(UserTemporaryFolder() / "tagger-input.txt");
      const std::string utf8 = Utf8FromText(text, verdict.sourceForm.encoding, verdict.malformed);
      WriteAll(copy->Stream(), TextFromUtf8(utf8, tagger.encoding, verdict.unrepresentable), copy->TemporaryPath());
      // A malformed character is U+FFFD, which ANSI cannot hold either: told once, as
      // malformed.
      if (tagger.encoding == TextEncoding::Ansi) verdict.unrepresentable -= verdict.malformed;
      copy->Close();
      taggerInput = Utf8Path(copy->TemporaryPath());
    }
    FileReplacement output(PathFromUtf8(list));
    output.Close();  // it exists (for its short path) and is empty
    const ProgramOutcome run = RunAndWatch(PathFromUtf8(ShortPathOf(Utf8Path(batch))), ShortPathOf(taggerInput),
                                           ShortPathOf(Utf8Path(output.TemporaryPath())), timeLimit,
                                           PathFromUtf8(ShortPathOf(Utf8Path(workingFolder))));
    verdict.failure.taggerWords = TaggerWords(run.errorOutput);
    verdict.failure.reason = WhyItFailed(run, timeLimit);
    std::error_code ec;
    const bool exists = fs::exists(output.TemporaryPath(), ec);
    const bool empty = !exists || fs::file_size(output.TemporaryPath(), ec) == 0;
    const bool sourceGone = FileIdOf(sourcePath) != sourceId;
    if (verdict.failure.reason.empty() && !exists) {
      verdict.failure.reason = "the tagger wrote no tagged list";
      verdict.failure.listMissing = true;
    } else if (verdict.failure.reason.empty() && empty && holdsAWord) {
      verdict.failure.reason = "the tagger wrote an empty tagged list for a text that holds words";
    } else if (verdict.failure.reason.empty() && sourceGone) {
      verdict.failure.reason = "the source text was deleted or replaced while the tagger ran";
    }
    verdict.tagged = verdict.failure.reason.empty();
    // A failed run's list replaces nothing: it is kept only where no list of that name
    // was (for the user to look at), or when the source text is gone and the list is
    // all that is left of it.
    const bool keep = verdict.tagged || keepEmpty ||
                      (!empty && (sourceGone || !fs::exists(fs::symlink_status(PathFromUtf8(list), ec))));
    if (exists && keep) output.Commit();
  } catch (const std::exception& error) {
    verdict.tagged = false;
    verdict.failure.reason = error.what();
  }
  return verdict;
}

}  // namespace lexmora
