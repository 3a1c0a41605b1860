#include "group_plan.h"

#include <algorithm>
#include <numeric>

namespace lexmora {
namespace {

// Output that a tagger writes through a buffer of a few kilobytes comes first after the
// start-up and a few hundred tokens; a call whose output is many such buffers can tell
// its start-up apart from its tagging.
constexpr std::uint64_t kTimedOutputBytes = 64 << 10;

// The bytes a group may take for the cost: enough text for the start-up to be at most
// kStartUpShare of the call.
std::uint64_t GroupBytesFor(const std::optional<CallCost>& cost) {
  if (!cost) return kMaxGroupBytes;
  if (cost->secondsPerByte <= 0) return cost->startUpSeconds > 0 ? kMaxGroupBytes : kGroupBytes;
  const double bytes = cost->startUpSeconds * (1 - kStartUpShare) / (kStartUpShare * cost->secondsPerByte);
  if (bytes >= static_cast<double>(kMaxGroupBytes)) return kMaxGroupBytes;
  return std::max(kGroupBytes, static_cast<std::uint64_t>(bytes));
}

// How many texts from `first` on fit one group of the bounds: at least one.
std::size_t FitFrom(const std::vector<std::uint64_t>& sizes, std::size_t first, std::size_t maxTexts,
                    std::uint64_t maxBytes) {
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  while (first + count < sizes.size() && count < maxTexts &&
         (count == 0 || bytes + sizes[first + count] <= maxBytes)) {
    bytes += sizes[first + count++];
  }
  return count;
}

}  // namespace

std::vector<std::size_t> PlanGroups(const std::vector<std::uint64_t>& sizes, std::size_t filesPerCall,
                                    std::size_t jobs, const std::optional<CallCost>& cost) {
  const std::size_t count = sizes.size();
  jobs = std::max<std::size_t>(jobs, 1);
  const std::uint64_t total = std::accumulate(sizes.begin(), sizes.end(), std::uint64_t{0});
  bool alone = filesPerCall == 1;
  if (filesPerCall == kFilesPerCallAuto && cost && count > 0) {
    const double meanText = static_cast<double>(total) / static_cast<double>(count);
    const double call = cost->startUpSeconds + cost->secondsPerByte * meanText;
    alone = cost->startUpSeconds <= kStartUpShare * call;
  }
  if (alone) return std::vector<std::size_t>(count, 1);
  const std::size_t maxTexts = filesPerCall == kFilesPerCallAuto ? count : filesPerCall;
  const std::uint64_t maxBytes = GroupBytesFor(cost);

  // The fewest groups the bounds allow, then at least one a job and as many for each.
  std::size_t groups = 0;
  for (std::size_t first = 0; first < count; ++groups) first += FitFrom(sizes, first, maxTexts, maxBytes);
  groups = std::min(count, (std::max(groups, jobs) + jobs - 1) / jobs * jobs);

  // Each group takes its share of the bytes still to go (a text counts a byte more, so
  // that empty texts are shared out too), within the bounds, and leaves a text for each
  // group after it. A bound may make more groups than planned; never fewer.
  std::vector<std::size_t> plan;
  std::uint64_t left = total + count;
  for (std::size_t first = 0; first < count;) {
    const std::size_t groupsLeft = groups > plan.size() ? groups - plan.size() : 1;
    const std::uint64_t share = left / groupsLeft;
    const std::size_t fit = FitFrom(sizes, first, maxTexts, maxBytes);
    std::size_t taken = 1;
    std::uint64_t weight = sizes[first] + 1;
    while (taken < fit && count - (first + taken) >= groupsLeft) {
      const std::uint64_t next = sizes[first + taken] + 1;
      if (2 * weight + next > 2 * share) break;  // nearer its share without the next text
      weight += next;
      ++taken;
    }
    plan.push_back(taken);
    first += taken;
    left -= std::min(left, weight);
  }
  return plan;
}

std::optional<CallCost> MeasuredCallCost(double seconds, std::optional<double> firstOutput, std::uint64_t bytes,
                                         std::uint64_t outputBytes) {
  if (!firstOutput || bytes == 0 || outputBytes < kTimedOutputBytes || seconds <= 0) return std::nullopt;
  const double startUp = std::clamp(*firstOutput, 0.0, seconds);
  return CallCost{startUp, (seconds - startUp) / static_cast<double>(bytes)};
}

}  // namespace lexmora
