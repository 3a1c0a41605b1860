#pragma once
// lexmora-run.json: what a run did, kept beside its lists (and where --report says). It
// names the program, the tagger, its template and parameter file by size, time and hash,
// the table and options, and every source file with its hash, encoding, status, lists,
// counts and the tags its list holds that the table does not. Written atomically, again
// as files finish (after every file while that costs little, at least every few seconds)
// and at the end, so that a run stopped in any way leaves a manifest that is true for
// every file it lists and a resumed run redoes next to nothing.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "corpus_run.h"
#include "corpus_stats.h"
#include "platform/error.h"

namespace lexmora {

inline constexpr const char* kManifestName = "lexmora-run.json";
// The content hash of every file a manifest names, by name.
inline constexpr const char* kHashAlgorithm = "XXH3-128";

// A manifest this program will not read, or manifests that make no run together: the
// command given them cannot be carried out as asked. The message names the file.
class RunRecordRefused : public Error {
 public:
  using Error::Error;
};

// The program that writes a manifest, named in it.
struct RecordingProgram {
  std::string name;
  std::string version;
};

class RunManifest {
 public:
  // The run as it starts: its inputs, the command line and where else to write.
  RunManifest(const CorpusRunInputs& inputs, const RecordingProgram& program, const std::vector<std::string>& commandLine,
              std::filesystem::path report, std::string manifestName);

  // The encoding the tagger is given, and whether it was decided from its parameter file.
  void SetTaggerEncoding(TextEncoding encoding, bool found);
  // The run is shard k of n (of which parts hold files) of the file list with this
  // fingerprint, and its part of the split is these files.
  void SetShard(int k, int n, std::size_t parts, const std::string& fileList, const std::vector<std::string>& files);
  // Where the manifest lies beside the lists (known once the list folder is).
  void SetListFolder(const std::string& folder);
  void SetTextFolder(const std::string& folder);
  const nlohmann::json& Json() const { return json_; }
  // An entry of an earlier run, taken over for a file this run does not tag again.
  void TakeOver(const std::string& file, const nlohmann::json& earlierEntry);
  void FileDone(const TaggingVerdict& verdict, const std::string& list);
  void FileFailed(const FileFailure& failure);
  void TextWritten(const std::string& list, const std::string& text);
  // The list's file in a corpus format, under the format's word ("vrt": path).
  void FormatWritten(const std::string& list, OutputFormat format, const std::string& path);
  // Characters of a list that its recombined text's encoding could not hold, or (a loss
  // told malformed) bytes of the list that formed no character.
  void TextCharactersNotHeld(const CharacterLoss& loss);
  // A file of an earlier run whose source is gone, its list, text and corpus-format files removed.
  void SourceGone(const std::string& file);
  // end: how the manifest names the end, when not by the outcome ("terminated").
  void Ended(const CorpusRunOutcome& outcome, const std::string& end = "");

  // The tags that no row of the table has, over all files so far, with their counts.
  std::map<std::string, std::uint64_t> TagsNotInTable() const;
  // The markup lines of all files' lists so far.
  std::uint64_t MarkupLines() const;

 private:
  nlohmann::json& Entry(const std::string& file);
  void WriteIfDue();
  void Write();

  nlohmann::json json_;
  std::set<std::string> knownTags_;  // the table's tags
  std::filesystem::path report_;
  std::filesystem::path besideLists_;
  std::string manifestName_;
  std::chrono::steady_clock::time_point lastWrite_;
  std::chrono::steady_clock::duration lastWriteTook_{};
  std::chrono::steady_clock::duration ownTime_{};  // counting lists and writing, for the benchmark
};

// A manifest this program reads: at most this large and this deeply nested (its own are
// four levels deep), so a damaged or hostile file costs bounded memory and no recursion.
inline constexpr std::uintmax_t kManifestSizeLimit = 128u << 20;
inline constexpr int kManifestDepthLimit = 32;

// An earlier run's manifest, or null when the file holds none (missing, not a regular
// file, not JSON, not shaped as a manifest). Throws RunRecordRefused, naming the file, for one
// over the limits above.
nlohmann::json ReadManifest(const std::filesystem::path& file);

// File names and paths in a manifest. JSON holds only UTF-8, and names are bytes (a
// Windows-1252 "k\xE4se.txt" copied from an old disk). A name that is UTF-8 is written as
// it is; any other with each byte that is no UTF-8 as "\xHH", and beside it, under the
// key with "Bytes" added, all its bytes in hex, from which NameIn reads back the very name.
void PutName(nlohmann::json& object, const std::string& key, const std::string& name);
std::string NameIn(const nlohmann::json& object, const std::string& key);
// The entry of a source file in a manifest's "files", or null. Its key is the name in
// the first form above; should that be taken by another file (a name that spells out
// another's escapes), "/2", "/3" ... is added, which no file name can hold.
const nlohmann::json* EntryOf(const nlohmann::json& files, const std::string& name);
// The place for that file's entry: its own, or a free key as above.
nlohmann::json& SlotFor(nlohmann::json& files, const std::string& name);
// A file's name below a folder, with "/" between folders as the file list has it
// ("briefe/a.txt"); "" for a file outside the folder or the folder itself. The names are
// read as written ("a/../../b" is outside), since a manifest may name anything.
std::string NameBelow(const std::filesystem::path& folder, const std::filesystem::path& file);
// The text under the key, or "" when there is none or it is no text.
std::string TextIn(const nlohmann::json& object, const std::string& key);

// The run-level facts that decide whether a list of an earlier run still stands: the
// tagger program, the template, every installation file it names and the tagger
// encoding, by hash (all empty in a manifest that recorded none of them), and whether
// the tagger read paragraph marks.
nlohmann::json TaggingFingerprint(const nlohmann::json& manifest);
// Those that decide whether its text still stands once its list does: the table and the
// options, by hash.
std::string RecombiningFingerprint(const nlohmann::json& manifest);
// The encoding of a run's lists, the tagger's: ANSI unless the run recorded UTF-8.
TextEncoding ListEncodingOf(const nlohmann::json& run);
// A list a run tagged (its file's status "tagged" or "skipped"), with its name below the
// run's list folder: "" when the manifest places it elsewhere, where it is not the run's
// and nothing may be written beside it.
struct RunList {
  std::filesystem::path list;
  std::string name;
  const nlohmann::json* entry;  // its file's entry in the run's manifest
};
std::vector<RunList> TaggedListsOf(const nlohmann::json& run);
// Those lists as the statistics count them, sorted by their name below the run's list
// folder. A list the manifest places outside that folder is not the run's: its path is
// added to leftOut (when given) instead.
std::vector<StatsList> ListsOfRun(const nlohmann::json& run, std::vector<std::string>* leftOut = nullptr);

struct AlignedSource;
// The source text a run's file entry names, to read its list beside: scanned as the run
// read it (in the encoding the entry records). None when it is gone, cannot be read or
// no longer holds the bytes the run tagged, so that a list is never read beside another
// text.
std::optional<AlignedSource> SourceOfEntry(const nlohmann::json& entry);

// Whether the run's tagger read paragraph marks (its lists hold them where the sources
// had empty lines), so that its texts break there.
bool KeepsParagraphs(const nlohmann::json& manifest);

// A run into the inputs' folders that did not end (cancelled, ended by a signal, killed)
// and may be gone on with: its newest manifest (manifestName) beside its lists, for the
// same source folder, its lists still there, and no run still going on holding them.
struct UnfinishedRun {
  std::string listFolder;
  int tagged = 0;       // files it tagged
  int files = 0;        // of the files the inputs name
  std::string end;      // "cancelled", "terminated", or "stopped" when it was killed
};
std::optional<UnfinishedRun> FindUnfinishedRun(const CorpusRunInputs& inputs, const std::string& manifestName);

// Records the encoding the tagger will be given (decided from its parameter file unless
// the inputs name one): a resume compares it. Returns false, recording nothing, for an
// installation that is not whole (the run's first check stops it; nothing to resume).
bool RecordTaggerEncoding(const CorpusRunInputs& inputs, RunManifest& manifest);

// Plans a resume: goes on with the run whose manifest (manifestName) lies in TARGET or
// beside the lists of a dated folder (in TARGET, or for the window in SOURCE), in its
// folders. The lists stay where that run put them (in TARGET or its dated folder) whatever
// the inputs say. A file whose list stands (the same source, the list as it was written,
// and the same tagging fingerprint) is not tagged again, and its text is not written again
// when it stands too (the same table and options, the text as it was written). The lists
// and texts of sources that are gone are to be removed. Nothing to go on with leaves the
// inputs as they are: a whole run.
void PlanResume(CorpusRunInputs& inputs, const std::string& manifestName, RunManifest& manifest);

// The manifests of a run's shards joined into one. Throws RunRecordRefused, naming the
// report, unless they are every shard that has files of one split of one file list, each
// once, made with the same installation, table and options (a manifest of a run without
// --shard is the one shard of a split into one).
nlohmann::json JoinShardManifests(const std::vector<std::string>& reports);

}  // namespace lexmora
