#pragma once
// Several texts through one call of the tagger batch: one input that holds each text after
// a marker line of the run's own, one output cut at the markers into each text's list.
// A corpus of many small texts then pays the tagger's start-up (reading its parameter
// file) once a group, not once a text.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "group_plan.h"
#include "tag_file.h"

namespace lexmora {

// The line put before the group's text number n (from 1): a tag of the run's own mark,
// which the tokenizer puts on a line of its own and a tagger started with -sgml passes
// through unchanged. No blank inside, so no tokenizer splits it. A text that holds the
// run's mark goes alone, so no text can forge a marker.
std::string GroupMarker(const std::string& runMark, std::size_t n);

// A fresh mark for a run's markers: 16 hex digits nobody can guess.
std::string NewRunMark();

struct GroupText {
  std::string source;  // the source text's path
  std::string list;    // its list's
};

struct GroupVerdicts {
  // Each text's verdict, in the order given; none for a text that must be tagged alone:
  // one that holds the run's mark, or whose source could not be read (alone, its failure
  // is told in TagFile's words), and none for any when the group failed.
  std::vector<std::optional<TaggingVerdict>> texts;
  // Why the group's output could not be cut into lists: the call could not start, ran
  // past its time limit or ended with a non-zero status, a marker is missing, out of
  // order or preceded by output, or a text that holds a word got an empty list.
  std::string failed;
  // The markers came back tagged, or none came back at all although the tagger ended
  // well: it does not pass tag lines through (no -sgml in the template), and no group
  // will do better.
  bool markersNotPassed = false;
  // What the call cost, where it tells (MeasuredCallCost): for the groups after it.
  std::optional<CallCost> cost;
};

// Tags the texts in one call of the batch, as TagFile tags one: each text in the tagger's
// encoding (FeedTaggerInput) after its marker, the time limit the limit a text times the
// texts, each list written as the tagger wrote it and committed only when the whole
// output was cut as expected. A text whose source was deleted or replaced while the
// tagger ran fails, its list kept when it has content. Never throws.
GroupVerdicts TagGroup(const std::filesystem::path& batch, const std::filesystem::path& workingFolder,
                       const std::vector<GroupText>& texts, std::chrono::seconds timeLimitPerText,
                       const TaggerText& tagger, const std::string& runMark);

}  // namespace lexmora
