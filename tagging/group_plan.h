#pragma once
// How the texts of a run are cut into calls of the tagger. A call pays the tagger's
// start-up (reading its parameter file) once and then its time for each byte of text, so
// a few large groups are fastest, as long as every job has one: groups of 500, 250, 125
// ... texts would leave one job waiting while the other pays start-up after start-up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace lexmora {

// What one call of the tagger costs, as measured on a call of a group: the seconds until
// the tagger's first output (start-up), and the seconds for each byte of text after it.
struct CallCost {
  double startUpSeconds = 0;
  double secondsPerByte = 0;
};

// Texts a call picked from the measured cost instead of a number the user gives.
inline constexpr std::size_t kFilesPerCallAuto = 0;

// The source bytes of a group once the start-up is known to be cheap: its memory (the
// output is read whole to be cut), and what its failure costs (every text of it tagged
// again alone), stay small.
inline constexpr std::uint64_t kGroupBytes = 2 << 20;
// The most a group takes: for a start-up that costs as much as tagging megabytes, and
// until the start-up is measured. A larger text is tagged alone.
inline constexpr std::uint64_t kMaxGroupBytes = 16 << 20;
// The share of a call's time that its start-up may take: groups grow until it does not
// (up to kMaxGroupBytes), and with filesPerCall auto, texts go one a call when even a
// call of one text of their mean size pays no more than this for it.
inline constexpr double kStartUpShare = 0.1;

// The groups for texts of these sizes (in order), as the number of texts in each:
// - at most filesPerCall texts in each (kFilesPerCallAuto: no bound of texts), and at
//   most the bytes the cost calls for: kMaxGroupBytes when it is not measured yet,
//   otherwise enough for the start-up to take no more than kStartUpShare of a call,
//   between kGroupBytes and kMaxGroupBytes; a text larger than that goes alone;
// - as few groups as that allows, but at least one for each job (while there are texts
//   for them), and a whole number of groups for each job, their bytes alike, so that no
//   job waits idle while another still works;
// - a text a call when filesPerCall is 1, or auto with a measured start-up that a text
//   alone pays little for.
std::vector<std::size_t> PlanGroups(const std::vector<std::uint64_t>& sizes, std::size_t filesPerCall,
                                    std::size_t jobs, const std::optional<CallCost>& cost);

// The cost of a call that took `seconds`, whose first output came after `firstOutput`
// seconds, for `bytes` of text; none where the call tells nothing of it (no output
// before its end, too little text to be timed apart from the start-up).
std::optional<CallCost> MeasuredCallCost(double seconds, std::optional<double> firstOutput, std::uint64_t bytes,
                                         std::uint64_t outputBytes);

}  // namespace lexmora
