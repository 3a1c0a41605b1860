#include "tag_group.h"

#include <cstdio>
#include <random>
#include <string_view>
#include <thread>

#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarkerStart = "<lexmora-text_";
// How often a call's output file is looked at for its first bytes.
constexpr std::chrono::milliseconds kOutputPoll{5};
// The largest output of a group that is read to be cut: many times what kMaxGroupBytes of
// text makes (token, tag and lemma a line).
constexpr std::uint64_t kGroupOutputLimit = 8 * kMaxGroupBytes;

std::string MarkerEnd(const std::string& runMark) { return "_" + runMark + "/>"; }

// A text of the group: where its list lies in the output, and what the tagger run
// cannot change about it.
struct Member {
  std::size_t index = 0;  // in the texts given
  std::optional<FileId> source;
  bool holdsAWord = false;
  SourceScan scan;
  TaggingVerdict verdict;
  std::size_t begin = 0, end = 0;  // its list's bytes in the output
};

// Finds each member's list in the tagger's output: the lines after its marker, up to the
// next one. Returns why it cannot, or "".
std::string CutAtMarkers(std::string_view output, const std::string& runMark, std::vector<Member>& members,
                         bool& markersNotPassed) {
  const std::string end = MarkerEnd(runMark);
  std::size_t expected = 0;  // the member whose marker comes next
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t lineEnd = std::min(output.find('\n', at), output.size());
    std::string_view line = output.substr(at, lineEnd - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t next = std::min(lineEnd + 1, output.size());
    if (line.starts_with(kMarkerStart) && line.ends_with(end)) {
      if (expected == members.size() || line != GroupMarker(runMark, expected + 1)) {
        return "the tagger's output holds the markers out of order";
      }
      if (expected > 0) members[expected - 1].end = at;
      members[expected].begin = members[expected].end = next;
      ++expected;
    } else if (line.starts_with(kMarkerStart) && line.find(end + "\t") != std::string_view::npos) {
      markersNotPassed = true;
      return "the tagger tagged the marker lines as words";
    } else if (expected == 0 && !line.empty()) {
      return "the tagger wrote lines before the first text's marker";
    }
    at = next;
  }
  if (expected == 0) {
    markersNotPassed = true;
    return "the tagger's output holds none of the marker lines";
  }
  if (expected < members.size()) return "the tagger's output lacks the marker of text " + std::to_string(expected + 1);
  members.back().end = output.size();
  return {};
}

}  // namespace

std::string GroupMarker(const std::string& runMark, std::size_t n) {
  return std::string(kMarkerStart) + std::to_string(n) + MarkerEnd(runMark);
}

std::string NewRunMark() {
  std::random_device random;
  const std::uint64_t mark = (std::uint64_t{random()} << 32) ^ random() ^
                             static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(mark));
  return hex;
}

GroupVerdicts TagGroup(const fs::path& batch, const fs::path& workingFolder, const std::vector<GroupText>& texts,
                       std::chrono::seconds timeLimitPerText, const TaggerText& tagger, const std::string& runMark) {
  GroupVerdicts result;
  result.texts.resize(texts.size());
  const auto started = std::chrono::steady_clock::now();
  try {
    // One input: each text the tagger can be given after its marker, on lines of its own.
    std::vector<Member> members;
    FileReplacement input(UserTemporaryFolder() / "tagger-group.txt");
    const std::string mark = MarkerEnd(runMark);
    std::string converted;  // a text as the tagger reads it
    std::uint64_t inputBytes = 0;  // of the texts in the call
    for (std::size_t i = 0; i < texts.size(); ++i) {
      Member member;
      member.index = i;
      converted.clear();
      try {
        const fs::path source = PathFromUtf8(texts[i].source);
        member.source = FileIdOf(source);
        const SourceScan scan = ScanSource(source, tagger.sourceChoice);
        member.verdict.source = scan.facts;
        member.verdict.sourceForm = scan.form;
        member.holdsAWord = scan.holdsAWord;
        member.scan = scan;
        FeedTaggerInput(source, scan, tagger.encoding, [&](std::string_view bytes) { converted.append(bytes); },
                        member.verdict.unrepresentable, member.verdict.malformed, tagger.paragraphMarks);
      } catch (const std::exception&) {
        continue;  // alone, it fails with its name and TagFile's words
      }
      if (converted.find(mark) != std::string::npos) continue;
      if (!converted.empty() && converted.back() != '\n') converted += '\n';
      WriteAll(input.Stream(), GroupMarker(runMark, members.size() + 1) + "\n", input.TemporaryPath());
      WriteAll(input.Stream(), converted, input.TemporaryPath());
      inputBytes += member.verdict.source.size;  // as the groups are planned: by their sources' bytes
      members.push_back(std::move(member));
    }
    if (members.empty()) return result;
    input.Close();

    // The output beside the first list, never committed: only its cut pieces are.
    FileReplacement output(PathFromUtf8(texts[members.front().index].list));
    output.Close();
    const std::chrono::milliseconds timeLimit = timeLimitPerText * static_cast<int>(members.size());
    const auto callStarted = std::chrono::steady_clock::now();
    std::optional<double> firstOutput;
    ProgramOutcome run;
    {
      // The batch writes the output file itself, so the end of the tagger's start-up
      // (reading its parameter file) is seen as the file's first bytes.
      const std::jthread watch([&firstOutput, &callStarted, path = output.TemporaryPath()](std::stop_token stop) {
        while (!stop.stop_requested()) {
          std::error_code ec;
          if (const std::uintmax_t size = fs::file_size(path, ec); !ec && size > 0) {
            firstOutput = std::chrono::duration<double>(std::chrono::steady_clock::now() - callStarted).count();
            return;
          }
          std::this_thread::sleep_for(kOutputPoll);
        }
      });
      run = RunAndWatch(PathFromUtf8(ShortPathOf(Utf8Path(batch))), ShortPathOf(Utf8Path(input.TemporaryPath())),
                        ShortPathOf(Utf8Path(output.TemporaryPath())), timeLimit,
                        PathFromUtf8(ShortPathOf(Utf8Path(workingFolder))), tagger.perlFolder);
    }
    const double callSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - callStarted).count();
    if (result.failed = WhyTheTaggerFailed(run, timeLimit, output.TemporaryPath().parent_path());
        !result.failed.empty()) {
      return result;
    }
    const FolderEntry written = output.Temporary();
    if (written.type != fs::file_type::regular) {
      result.failed = "the tagger wrote no tagged list";
      return result;
    }
    // Read whole to be cut: a tagger gone wild is left to the calls alone, which write
    // what it writes without holding it.
    if (written.size > kGroupOutputLimit) {
      result.failed = "the tagger wrote more than " + std::to_string(kGroupOutputLimit >> 20) + " MB";
      return result;
    }
    const std::string tagged = ReadFileBytes(output.TemporaryPath());
    result.cost = MeasuredCallCost(callSeconds, firstOutput, inputBytes, tagged.size());
    if (result.failed = CutAtMarkers(tagged, runMark, members, result.markersNotPassed); !result.failed.empty()) {
      return result;
    }
    for (const Member& member : members) {
      if (member.begin == member.end && member.holdsAWord) {
        result.failed = "the tagger wrote an empty tagged list for a text that holds words";
        return result;
      }
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (Member& member : members) {
      TaggingVerdict& verdict = member.verdict;
      verdict.seconds = seconds / static_cast<double>(members.size());
      const GroupText& text = texts[member.index];
      verdict.failure.file = Utf8Path(PathFromUtf8(text.source).filename());
      const bool sourceGone = FileIdOf(PathFromUtf8(text.source)) != member.source;
      if (sourceGone) verdict.failure.reason = "the source text was deleted or replaced while the tagger ran";
      verdict.tagged = !sourceGone;
      // As for a text alone: a list that replaces nothing it should not (the source's
      // is the only one left of a gone source).
      if (verdict.tagged || member.end > member.begin) {
        try {
          FileReplacement list(PathFromUtf8(text.list));
          WriteAll(list.Stream(), std::string_view(tagged).substr(member.begin, member.end - member.begin),
                   list.TemporaryPath());
          list.Close();
          if (verdict.tagged && member.end > member.begin) {
            verdict.failure.reason =
                CheckListAgainstSource(list, tagger.encoding, PathFromUtf8(text.source), member.scan,
                                       tagger.failListsThatStopEarly, verdict);
            verdict.tagged = verdict.failure.reason.empty();
          }
          // A list that stops early replaces no list of an earlier run, as for a text alone.
          if (verdict.tagged || sourceGone || list.DestinationEntry().type == fs::file_type::not_found) list.Commit();
        } catch (const std::exception& error) {
          verdict.tagged = false;
          verdict.failure.reason = error.what();
          verdict.failure.reasonInEnglish = EnglishText(error);
        }
      }
      result.texts[member.index] = std::move(verdict);
    }
  } catch (const std::exception& error) {
    // The group's own files (its input, its output) could not be had: each text alone.
    result.texts.assign(texts.size(), std::nullopt);
    result.failed = error.what();
  }
  return result;
}

}  // namespace lexmora
