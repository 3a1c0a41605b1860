#include "tag_file.h"

#include <cstring>
#include <optional>

#include "platform/code_page.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/line_splitter.h"
#include "platform/process.h"
#include "platform/text_decoder.h"
#include "platform/text_file.h"
#include "source_alignment.h"
#include "transfer/corpus_format.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

// Whether the bytes hold anything but blanks and line breaks. NUL counts as blank: the
// high bytes of UTF-16 and UTF-32 text.
bool AnyWordByte(std::string_view bytes) {
  for (const char c : bytes) {
    if (c != '\0' && std::strchr(" \t\r\n\f\v", c) == nullptr) return true;
  }
  return false;
}

bool AnyHighByte(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// A text (after its mark) that comes in chunks, handed on in pieces that end where a
// character of the whole text ends, as the encoding's decoding (Utf8FromText, and
// IsValidUtf8 for UTF-8) sees the whole: each piece decoded or checked on its own gives
// what the whole text gives for those bytes. At most three bytes are held back between
// chunks (a cut UTF-8 sequence, an odd byte or a high surrogate of UTF-16, a cut unit of
// UTF-32).
class TextPieces {
 public:
  explicit TextPieces(TextEncoding encoding) : encoding_(encoding) {}

  template <typename Piece>
  void Add(std::string_view chunk, Piece&& piece) {
    std::string_view text = chunk;
    if (!held_.empty()) {
      joined_.assign(held_);
      joined_.append(chunk);
      text = joined_;
    }
    const std::size_t end = LastEnd(text);
    if (end > 0) piece(text.substr(0, end));
    held_.assign(text.substr(end));
  }

  // The bytes held back at the end of the text, as its last piece.
  template <typename Piece>
  void Finish(Piece&& piece) {
    if (!held_.empty()) piece(std::string_view(held_));
    held_.clear();
  }

 private:
  // Where the last character of the text that the text holds whole ends.
  std::size_t LastEnd(std::string_view text) const {
    switch (encoding_) {
      case TextEncoding::Ansi: return text.size();
      case TextEncoding::Utf8: return Utf8WholeEnd(text);
      case TextEncoding::Utf16LE:
      case TextEncoding::Utf16BE: {
        // Whole code units, and a high surrogate stays with the unit after it.
        std::size_t end = text.size() & ~std::size_t{1};
        if (end >= 2) {
          const auto a = static_cast<unsigned char>(text[end - 2]), b = static_cast<unsigned char>(text[end - 1]);
          const unsigned unit = encoding_ == TextEncoding::Utf16LE ? (a | (b << 8)) : ((a << 8) | b);
          if (unit >= 0xD800 && unit < 0xDC00) end -= 2;
        }
        return end;
      }
      case TextEncoding::Utf32LE:
      case TextEncoding::Utf32BE:
        // Whole units: each is one character on its own (or one U+FFFD).
        return text.size() & ~std::size_t{3};
    }
    return 0;  // an encoding not known here: the whole text as one piece at its end
  }

  TextEncoding encoding_;
  std::string held_;
  std::string joined_;
};

}  // namespace

bool HoldsAWord(std::string_view bytes) {
  bytes.remove_prefix(DetectEncoding(bytes).markLength);
  return AnyWordByte(bytes);
}

SourceScan ScanSource(const fs::path& source, EncodingChoice choice, std::size_t chunkSize) {
  SourceScan scan;
  scan.validUtf8 = true;
  ContentHasher hasher;
  TextPieces utf8(TextEncoding::Utf8);
  const auto checkUtf8 = [&](std::string_view piece) { scan.validUtf8 = scan.validUtf8 && IsValidUtf8(piece); };
  DetectedEncoding marked;
  ZeroByteCount zeros;
  bool head = true, highByte = false;
  ReadByteChunks(source, [&](std::string_view chunk) {
    scan.facts.size += chunk.size();
    hasher.Add(chunk);
    if (head) {  // the first chunk: four bytes at least (or the whole file), any mark whole
      marked = DetectEncoding(chunk);
      chunk.remove_prefix(marked.markLength);
      head = false;
    }
    // Zero bytes anywhere count: a stray one past the first chunk makes a text that
    // seemed ANSI one whose encoding cannot be told, as it does for the whole text.
    if (marked.markLength == 0) zeros.Add(chunk);
    scan.holdsAWord = scan.holdsAWord || AnyWordByte(chunk);
    highByte = highByte || AnyHighByte(chunk);
    if (scan.validUtf8) utf8.Add(chunk, checkUtf8);
  }, chunkSize);
  utf8.Finish(checkUtf8);
  scan.facts.hash = hasher.Hex();
  scan.facts.modified = ModifiedTimeOf(source);
  // The guess between UTF-8 and ANSI needs all of the text: a first chunk of ASCII may
  // be followed by umlauts in UTF-8, a valid one by a byte that is not.
  scan.form = marked.markLength > 0
                  ? TextForm{marked.encoding, true}
                  : UnmarkedFormOf(zeros.Verdict(), choice,
                                   highByte && scan.validUtf8 ? TextEncoding::Utf8 : TextEncoding::Ansi);
  return scan;
}

struct DecodedSource::State {
  State(const fs::path& source, const SourceScan& scan, std::size_t chunkSize)
      : reader(source, chunkSize), hash(scan.facts.hash), from(scan.form.encoding), pieces(from) {}

  // Valid UTF-8 stays as it is; each byte that forms no character becomes U+FFFD, counted.
  void Convert(std::string_view piece, std::string& out) { out += Utf8FromText(piece, from, malformed); }

  ByteChunkReader reader;
  ContentHasher hasher;
  std::string hash;  // the scan's
  TextEncoding from;
  TextPieces pieces;
  bool head = true;
  bool done = false;
  std::size_t malformed = 0;
};

DecodedSource::DecodedSource(const fs::path& source, const SourceScan& scan, std::size_t chunkSize)
    : state_(std::make_unique<State>(source, scan, chunkSize)) {}

DecodedSource::~DecodedSource() = default;

std::size_t DecodedSource::Malformed() const { return state_->malformed; }

bool DecodedSource::Next(std::string& out) {
  State& s = *state_;
  const std::size_t before = out.size();
  const auto convert = [&](std::string_view piece) { s.Convert(piece, out); };
  while (!s.done && out.size() == before) {
    std::string_view chunk = s.reader.Next();
    if (chunk.empty()) {
      s.pieces.Finish(convert);
      s.done = true;
      if (s.hasher.Hex() != s.hash) throw Error("the source text changed while it was read");
      break;
    }
    s.hasher.Add(chunk);
    if (s.head) chunk.remove_prefix(DetectEncoding(chunk).markLength);
    s.head = false;
    s.pieces.Add(chunk, convert);
  }
  return out.size() > before;
}

void ConvertSource(const fs::path& source, const SourceScan& scan, TextEncoding to,
                   const std::function<void(std::string_view)>& sink, std::size_t& unrepresentable,
                   std::size_t& malformed, std::size_t chunkSize) {
  DecodedSource text(source, scan, chunkSize);
  std::string utf8;
  while (text.Next(utf8)) {
    sink(TextFromUtf8(utf8, to, unrepresentable));
    utf8.clear();
  }
  malformed += text.Malformed();
}

void ParagraphMarker::Feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  const char* passed = p;  // the bytes from here to p are handed on as they are
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  while (p != end) {
    switch (state_) {
      case State::kLead:
        while (p != end && (isBlank(*p) || isBreak(*p))) ++p;
        if (p != end) state_ = State::kContent;
        break;
      case State::kContent:
        while (p != end && !isBreak(*p)) ++p;
        if (p != end) state_ = *p++ == '\r' ? State::kContentCr : State::kAfterContent;
        break;
      case State::kContentCr:
        if (*p == '\n') ++p;
        state_ = State::kAfterContent;
        break;
      case State::kAfterContent:
        if (passed != p) sink_(std::string_view(passed, static_cast<std::size_t>(p - passed)));
        for (; p != end; ++p) {
          const char c = *p;
          const bool lfOfCr = afterCr_ && c == '\n';
          if (lfOfCr && firstBreakOpen_) markBreak_ += '\n';
          afterCr_ = firstBreakOpen_ = false;
          if (lfOfCr) {
            held_ += c;
            lineStart_ = held_.size();
          } else if (isBreak(c)) {
            held_ += c;
            lineStart_ = held_.size();
            lineCut_ = false;
            afterCr_ = c == '\r';
            if (!emptyLine_) {
              emptyLine_ = true;
              markBreak_.assign(1, c);
              firstBreakOpen_ = afterCr_;
            }
          } else if (isBlank(c)) {
            held_ += c;
          } else {
            EndRun();
            state_ = State::kContent;
            break;
          }
          if (held_.size() >= kHeldAtMost) HandOnHeld();
        }
        passed = p;
        break;
    }
  }
  if (passed != p) sink_(std::string_view(passed, static_cast<std::size_t>(p - passed)));
}

void ParagraphMarker::EndRun() {
  if (emptyLine_) {
    // The empty lines go, their first break ends the mark's line, and the blanks before
    // the content stay. A run too long to be held goes as it stands, the mark after it.
    if (handedOn_) sink_(std::string_view(held_).substr(0, lineStart_));
    if (lineCut_) sink_(markBreak_);
    sink_(kParagraphMark);
    sink_(markBreak_);
    sink_(std::string_view(held_).substr(lineStart_));
  } else {
    sink_(held_);  // the blanks before the content
  }
  ForgetRun();
}

void ParagraphMarker::ForgetRun() {
  held_.clear();
  lineStart_ = 0;
  emptyLine_ = lineCut_ = afterCr_ = firstBreakOpen_ = handedOn_ = false;
  markBreak_.clear();
}

void ParagraphMarker::HandOnHeld() {
  // The empty lines so far go as they stand; the mark still comes, after them.
  handedOn_ = true;
  if (lineStart_ > 0) {
    sink_(std::string_view(held_).substr(0, lineStart_));
    held_.erase(0, lineStart_);
    lineStart_ = 0;
  } else {
    sink_(held_);
    held_.clear();
    lineCut_ = true;
  }
}

void ParagraphMarker::Finish() {
  if (!held_.empty()) sink_(held_);
  ForgetRun();
  state_ = State::kLead;
}

bool TaggerReadsAsItStands(const SourceScan& scan, TextEncoding taggerEncoding) {
  // A text taken as UTF-8 that is not (--source-encoding utf-8) has its malformed bytes
  // made U+FFFD, counted: never handed on as they stand.
  return scan.form == TextForm{taggerEncoding, false} && (taggerEncoding != TextEncoding::Utf8 || scan.validUtf8);
}

void FeedTaggerInput(const fs::path& source, const SourceScan& scan, TextEncoding taggerEncoding,
                     const std::function<void(std::string_view)>& sink, std::size_t& unrepresentable,
                     std::size_t& malformed, bool paragraphMarks) {
  std::optional<ParagraphMarker> marker;
  if (paragraphMarks) marker.emplace(sink);
  const std::function<void(std::string_view)> feed =
      marker ? std::function<void(std::string_view)>([&](std::string_view bytes) { marker->Feed(bytes); }) : sink;
  if (TaggerReadsAsItStands(scan, taggerEncoding)) {
    ContentHasher hasher;
    ReadByteChunks(source, [&](std::string_view chunk) {
      hasher.Add(chunk);
      feed(chunk);
    });
    if (marker) marker->Finish();
    if (hasher.Hex() != scan.facts.hash) throw Error("the source text changed while it was read");
    return;
  }
  std::size_t lost = 0, bad = 0;
  ConvertSource(source, scan, taggerEncoding, feed, lost, bad);
  if (marker) marker->Finish();
  // A malformed character is U+FFFD, which ANSI cannot hold either: told once, as
  // malformed.
  if (taggerEncoding == TextEncoding::Ansi) lost -= bad;
  unrepresentable += lost;
  malformed += bad;
}

std::string CheckListAgainstSource(const FileReplacement& list, TextEncoding listEncoding, const fs::path& source,
                                   const SourceScan& scan, bool failListsThatStopEarly, TaggingVerdict& verdict) {
  ByteChunkReader lines(list.OpenTemporary(), list.TemporaryPath());
  const ListAlignment alignment = AlignList(lines, listEncoding, {source, scan});
  verdict.aligned = true;
  verdict.tokens = alignment.tokens;
  verdict.tokensAligned = alignment.aligned;
  verdict.tokensChanged = alignment.changed;
  verdict.sourceWords = alignment.sourceWords;
  verdict.alignedThroughWord = alignment.alignedThroughWord;
  verdict.wordsLeftOut = alignment.wordsLeftOut;
  return failListsThatStopEarly ? alignment.Reason() : std::string();
}

std::string WhyTheTaggerFailed(const ProgramOutcome& run, std::chrono::milliseconds timeLimit,
                               const fs::path& listFolder) {
  if (!run.started) return "the tagger batch could not be started";
  if (run.timedOut) {
    return "the tagger ran longer than " +
           std::to_string(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()) + " s and was stopped";
  }
  if (run.exitCode == 0) return {};
  std::string why = "the tagger ended with exit code " + std::to_string(run.exitCode);
  std::error_code ec;
  if (const fs::space_info disk = fs::space(listFolder, ec); !ec && disk.available < kLowDiskSpace) {
    why += "; the disk of " + Utf8Path(listFolder) + " is full (" + std::to_string(disk.available / 1024) +
           " KB free)";
  }
  return why;
}

void SourceLines(const fs::path& source, EncodingChoice choice, const std::function<void(std::string_view)>& sink) {
  LineSplitter splitter;
  const auto add = [&](std::string_view line, LineTabs) { sink(line); };
  try {
    const SourceScan scan = ScanSource(source, choice);
    std::size_t unrepresentable = 0, malformed = 0;
    ConvertSource(source, scan, TextEncoding::Utf8, [&](std::string_view piece) { splitter.Feed(piece, add); },
                  unrepresentable, malformed);
  } catch (const Error& error) {
    // The encoding's errors come without the file's name; the others name it already.
    const std::string name = Utf8Path(source);
    const std::string message = error.what();
    if (message.find(name) == std::string::npos) throw Prefixed(name + ": ", error);
    throw;
  }
  splitter.Finish(add);
}

TextEncoding ParameterFileEncoding(const fs::path& parameterFile) {
  constexpr std::size_t kLookedAt = 4 << 20;
  std::string head;
  try {
    head = ReadRegularFileHead(parameterFile, kLookedAt);
  } catch (const NotRegularFileError&) {
    throw;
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
    // Strictly (no overlong forms, no surrogates); a sequence that the end of what was
    // read cuts counts as lone bytes, at most three against megabytes.
    const std::size_t length = Utf8CharacterLength(head, i);
    if (length > 0) {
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
    const SourceScan scan = ScanSource(sourcePath, tagger.sourceChoice);
    verdict.source = scan.facts;
    const bool holdsAWord = scan.holdsAWord;
    // The tagger reads its own encoding only: anything else is given as a copy.
    verdict.sourceForm = scan.form;
    std::optional<FileReplacement> copy;
    std::string taggerInput = source;
    if (!TaggerReadsAsItStands(scan, tagger.encoding) || tagger.paragraphMarks) {
      copy.emplace(UserTemporaryFolder() / "tagger-input.txt");
      FeedTaggerInput(sourcePath, scan, tagger.encoding,
                      [&](std::string_view bytes) { WriteAll(copy->Stream(), bytes, copy->TemporaryPath()); },
                      verdict.unrepresentable, verdict.malformed, tagger.paragraphMarks);
      copy->Close();
      taggerInput = Utf8Path(copy->TemporaryPath());
    }
    FileReplacement output(PathFromUtf8(list));
    output.Close();  // it exists (for its short path) and is empty
    const ProgramOutcome run = RunAndWatch(PathFromUtf8(ShortPathOf(Utf8Path(batch))), ShortPathOf(taggerInput),
                                           ShortPathOf(Utf8Path(output.TemporaryPath())), timeLimit,
                                           PathFromUtf8(ShortPathOf(Utf8Path(workingFolder))), tagger.perlFolder);
    verdict.failure.taggerWords = TaggerWords(run.errorOutput);
    verdict.failure.reason = WhyTheTaggerFailed(run, timeLimit, output.TemporaryPath().parent_path());
    // Looked at through the list folder's handle: should the folder's path lead
    // elsewhere by now, the tagger wrote there and this list is empty.
    const FolderEntry written = output.Temporary();
    const bool exists = written.type != fs::file_type::not_found;
    const bool empty = !exists || written.size == 0;
    const bool sourceGone = FileIdOf(sourcePath) != sourceId;
    if (verdict.failure.reason.empty() && !exists) {
      verdict.failure.reason = "the tagger wrote no tagged list";
      verdict.failure.listMissing = true;
    } else if (verdict.failure.reason.empty() && empty && holdsAWord) {
      verdict.failure.reason = "the tagger wrote an empty tagged list for a text that holds words";
    } else if (verdict.failure.reason.empty() && sourceGone) {
      verdict.failure.reason = "the source text was deleted or replaced while the tagger ran";
    } else if (verdict.failure.reason.empty() && !empty) {
      verdict.failure.reason = CheckListAgainstSource(output, tagger.encoding, sourcePath, scan, tagger.failListsThatStopEarly, verdict);
    }
    verdict.tagged = verdict.failure.reason.empty();
    // A failed run's list replaces nothing: it is kept only where no list of that name
    // was (for the user to look at), or when the source text is gone and the list is
    // all that is left of it.
    const bool keep = verdict.tagged || keepEmpty ||
                      (!empty && (sourceGone || output.DestinationEntry().type == fs::file_type::not_found));
    if (exists && keep) output.Commit();
  } catch (const std::exception& error) {
    verdict.tagged = false;
    verdict.failure.reason = error.what();
    verdict.failure.reasonInEnglish = EnglishText(error);
  }
  return verdict;
}

}  // namespace lexmora
