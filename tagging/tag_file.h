#pragma once
// One text through the tagger batch, and the verdict on what came out.
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_facts.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/unicode_text.h"

namespace lexmora {

// Why a file has no tagged list (or no text), as a host shows it.
struct FileFailure {
  std::string file;         // the source text's name (or the list's, in Task 2)
  std::string reason;       // in words: "the tagger ended with exit code 1"
  std::string taggerWords;  // what the tagger wrote to its error stream (UTF-8), if anything
  bool listMissing = false; // the tagger left no output file at all
  std::string reasonInEnglish;  // the command line's words for reason, where they differ (Error::English)
  bool tagsNotTheTables = false;  // its list's tags are mostly not the table's (RefuseTagsNotTheTables)
  const std::string& ReasonInEnglish() const { return reasonInEnglish.empty() ? reason : reasonInEnglish; }
};

struct TaggingVerdict {
  bool tagged = false;  // the list holds the tagger's output and may be recombined
  FileFailure failure;  // when not tagged
  TextForm sourceForm;  // the source text's encoding, as found
  std::size_t unrepresentable = 0;  // its characters the tagger's encoding cannot hold
  std::size_t malformed = 0;  // its bytes that form no character of its encoding (U+FFFD)
  FileFacts source;     // the source text as it was read
  double seconds = 0;   // the whole file's time, the tagger's included
  // The list read beside its source (ListAlignment's counts), when the tagger wrote one.
  std::uint64_t tokens = 0, tokensAligned = 0, tokensChanged = 0;
  std::uint64_t sourceWords = 0, alignedThroughWord = 0, wordsLeftOut = 0;
  bool aligned = false;  // the counts above were taken
};

// What the tagger reads and writes: the encoding its parameter file expects.
struct TaggerText {
  TextEncoding encoding = TextEncoding::Ansi;
  EncodingChoice sourceChoice = EncodingChoice::kAuto;  // for sources without a mark
  // Put in front of the batch's PATH, so that it finds Perl where the installation
  // check found it (PerlFolderForBatch); empty: the PATH as it is.
  std::filesystem::path perlFolder;
  // Each run of empty lines between lines with content reaches the tagger as a line
  // holding kParagraphMark (ParagraphMarker), which it passes on untagged.
  bool paragraphMarks = false;
  // A list whose last token stands before its source's last word fails its file (the
  // tagger lost the end of the text). Off only for a stand-in "tagger" whose lists are
  // not made of its texts' words; the counts are kept either way.
  bool failListsThatStopEarly = true;
};

// Hands text in the tagger's encoding (ANSI or UTF-8, in which blanks and breaks are
// single bytes) on as it comes, in pieces cut anywhere, with each run of empty lines
// (lines of nothing but blanks and TABs) between two lines with content replaced by one
// line: kParagraphMark, ended as the run's first empty line was ended. Empty lines before
// the first line with content and after the last stay as they are, and so does every
// other byte (a CR LF text keeps its CR LF). A break is a CR LF, a lone CR or a lone LF,
// as LineSplitter has it. Memory stays flat: of a run of empty lines at most kHeldAtMost
// bytes are held; a longer one is handed on as it stands, with the mark's line after it
// when content follows (the tagger reads blanks as nothing).
class ParagraphMarker {
 public:
  static constexpr std::size_t kHeldAtMost = 1 << 16;
  explicit ParagraphMarker(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {}
  void Feed(std::string_view piece);
  // The end of the text: empty lines held after the last line with content go as they are.
  void Finish();

 private:
  void EndRun();
  void HandOnHeld();
  // Forgets the run of empty lines in hand (it was handed on).
  void ForgetRun();

  std::function<void(std::string_view)> sink_;
  // Before the first content; in a line with content; after a CR that ended one (its LF
  // may follow); after a line with content (its break handed on), bytes held.
  enum class State { kLead, kContent, kContentCr, kAfterContent } state_ = State::kLead;
  std::string held_;          // blanks and breaks since the last line with content's break
  std::size_t lineStart_ = 0;  // where in held_ the line not yet ended begins
  bool emptyLine_ = false;    // an empty line has ended since the last line with content
  std::string markBreak_;     // the break of the first such line
  bool firstBreakOpen_ = false;  // markBreak_ is a CR whose LF may come next
  bool afterCr_ = false;      // the last byte held was a CR
  bool lineCut_ = false;      // part of the line not yet ended was handed on already
  bool handedOn_ = false;     // the run grew past kHeldAtMost: it goes as it stands
};

// The encoding the tagger's parameter file expects, from its bytes: UTF-8 when it holds
// more UTF-8 multi-byte sequences than lone high bytes, else ANSI (also when it is
// missing or cannot be read). Only the first megabytes are looked at. Throws
// NotRegularFileError, naming it, when it is there but is no regular file (a FIFO, a
// device, a folder).
TextEncoding ParameterFileEncoding(const std::filesystem::path& parameterFile);

// A source text is read in chunks of this size, however large it is.
inline constexpr std::size_t kSourceChunkSize = 1 << 20;

// What one reading of a source text tells before the tagger runs.
struct SourceScan {
  FileFacts facts;          // size, time of the last change, hash
  TextForm form;            // FormOf's form of the whole text
  bool holdsAWord = false;  // HoldsAWord of the whole text
  bool validUtf8 = false;   // the text after its mark is well-formed UTF-8 (IsValidUtf8)
};

// Reads a source text once, chunkSize bytes at a time, so that memory stays the same
// whatever its size, and finds the form FormOf finds for the whole text: a mark in the
// first chunk decides; without one, the zero bytes of all of the text (ZeroBytesOf), then
// the choice, and for EncodingChoice::kAuto UTF-8 only when all of it is valid UTF-8 and
// holds a multi-byte sequence. Throws Error as FormOf does (its message without the
// file's name) for zero bytes that tell no encoding, after the whole text was read.
// Only a regular file is read: throws the "cannot be opened" error naming it
// (NotRegularFileError for a FIFO, a device or a folder).
SourceScan ScanSource(const std::filesystem::path& source, EncodingChoice choice,
                      std::size_t chunkSize = kSourceChunkSize);

// The scanned source's text (without its mark) in UTF-8, read again chunkSize bytes at a
// time as the reader asks for more, so that it can be walked beside another file: the
// very text ConvertSource decodes for the tagger, with malformed bytes as U+FFFD.
class DecodedSource {
 public:
  // Throws the "cannot be opened" error when the source cannot be read.
  DecodedSource(const std::filesystem::path& source, const SourceScan& scan,
                std::size_t chunkSize = kSourceChunkSize);
  ~DecodedSource();
  DecodedSource(const DecodedSource&) = delete;
  DecodedSource& operator=(const DecodedSource&) = delete;
  // Appends the next piece of the text to out; false, with nothing appended, at its end.
  // Throws Error when the source cannot be read, or at its end when it no longer holds
  // the bytes that the scan hashed.
  bool Next(std::string& out);
  // Bytes so far that formed no character of the source's encoding.
  std::size_t Malformed() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads the scanned source again, chunkSize bytes at a time, and hands its text (without
// the mark) in the encoding `to` to the sink, a piece at a time: the pieces joined are
// byte for byte TextFromUtf8(Utf8FromText(text, scan.form.encoding), to, ...) of the whole
// text, characters that `to` cannot hold are added to unrepresentable and bytes that form
// no character of the source's encoding to malformed, as those two count for the whole
// text (a malformed character is U+FFFD, which ANSI cannot hold: counted in both). Throws
// Error when the source cannot be read, or when it no longer holds the bytes that the
// scan hashed (after the sink had all of it).
void ConvertSource(const std::filesystem::path& source, const SourceScan& scan, TextEncoding to,
                   const std::function<void(std::string_view)>& sink, std::size_t& unrepresentable,
                   std::size_t& malformed, std::size_t chunkSize = kSourceChunkSize);

// The lines of a source text as UTF-8, decoded exactly as a run decodes it for the
// tagger (ScanSource, then ConvertSource to UTF-8), so that what is shown of a text is
// what the tagger gets; lines split as LineSplitter splits them, each handed to the sink
// as it is read, so that memory stays flat and a reader may stop early (by throwing from
// the sink; its exception passes through unchanged). Reads the whole text.
// Throws as ScanSource and ConvertSource do, every message naming the file.
void SourceLines(const std::filesystem::path& source, EncodingChoice choice,
                 const std::function<void(std::string_view)>& sink);

// Whether the tagger can be given the source's bytes as they are: in its encoding,
// without a mark, and (for UTF-8) well-formed.
bool TaggerReadsAsItStands(const SourceScan& scan, TextEncoding taggerEncoding);

// Hands the scanned source's text to the sink as the tagger reads it: its bytes as they
// are where TaggerReadsAsItStands, else converted as ConvertSource
// converts it, with the characters lost counted as TagFile counts them (a malformed
// character once, as malformed); with paragraphMarks, through a ParagraphMarker. Throws
// Error as ConvertSource does, also when the source no longer holds the bytes the scan
// hashed.
void FeedTaggerInput(const std::filesystem::path& source, const SourceScan& scan, TextEncoding taggerEncoding,
                     const std::function<void(std::string_view)>& sink, std::size_t& unrepresentable,
                     std::size_t& malformed, bool paragraphMarks = false);

// Why a tagger run failed in the words a file's failure gives, or "" when it ended well.
// A tagger that failed while the disk of listFolder (where it wrote) had less than
// kLowDiskSpace free is told so: a full disk is the likely cause, which a tagger's own
// words seldom name.
inline constexpr std::uintmax_t kLowDiskSpace = 1 << 20;
std::string WhyTheTaggerFailed(const ProgramOutcome& run, std::chrono::milliseconds timeLimit,
                               const std::filesystem::path& listFolder);

// Runs the batch with the source text as input and, as output, a new file beside list
// (the tagger never gets a path through which it could overwrite anything). A source in
// another encoding than the tagger's (or with a mark, or in UTF-16 or UTF-32), and every
// source when the tagger gets paragraph marks, is given as a converted copy
// (FeedTaggerInput) in the user's temporary folder, removed afterwards; characters the
// tagger's encoding cannot hold become "?" there and are counted, and so are bytes that
// form no character of the source's encoding (a lone surrogate, an odd last byte of
// UTF-16), which become U+FFFD ("?" in ANSI). The source is read in chunks (ScanSource,
// ConvertSource), never held whole. The file failed when the source cannot be read or
// its encoding cannot be told (FormOf), the batch could not start, ran past the time
// limit (zero: no limit), ended with a non-zero status, left an empty list although the
// source holds a word, or deleted or replaced the source; what the tagger writes to its
// error stream never fails a file on its own, as real taggers report their progress
// there. The list replaces the file named list when the run went well. A failed run's
// list never replaces an earlier one: it is kept only where there was none and it has
// content, or when the source is gone; otherwise it is removed. With keepEmpty (the
// preview's work file) the output replaces list whatever happened. Never throws: every
// error is the file's failure.
// The batch runs in workingFolder, the tagger's folder.
TaggingVerdict TagFile(const std::filesystem::path& batch, const std::filesystem::path& workingFolder,
                       const std::string& source, const std::string& list, std::chrono::seconds timeLimit,
                       const TaggerText& tagger, bool keepEmpty = false);

// Reads the list the tagger wrote (the replacement's temporary file, as it reaches it)
// beside its scanned source (AlignList) and keeps the counts in the verdict. Returns why
// the list fails: it stops before the text's last word ("the tagger's list stops at word
// N of M: …", when failListsThatStopEarly), or "". Throws Error when either cannot be read or the source changed
// since it was scanned.
std::string CheckListAgainstSource(const FileReplacement& list, TextEncoding listEncoding,
                                   const std::filesystem::path& source, const SourceScan& scan,
                                   bool failListsThatStopEarly, TaggingVerdict& verdict);

// Whether the text's bytes hold anything but blanks and line breaks (a byte-order mark
// aside, and the zero bytes of UTF-16 and UTF-32).
bool HoldsAWord(std::string_view bytes);

// The tagger's error output as UTF-8 (taken as ANSI when it is not valid UTF-8), without
// blanks and line breaks at either end.
std::string TaggerWords(const std::string& errorOutput);

}  // namespace lexmora
