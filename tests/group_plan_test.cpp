// How the texts of a run are cut into calls of the tagger: for a start-up not measured
// yet, a costly one and a cheap one.
#include "tagging/group_plan.h"

#include <gtest/gtest.h>

namespace lexmora {
namespace {

std::vector<std::uint64_t> Texts(std::size_t count, std::uint64_t bytes) { return std::vector<std::uint64_t>(count, bytes); }
std::vector<std::size_t> Groups(std::size_t count, std::size_t texts) { return std::vector<std::size_t>(count, texts); }

constexpr double kMegabyteSecond = 1.0 / 1000000;  // a second for each million bytes
const CallCost kCostly{2.7, kMegabyteSecond};      // a real parameter file's start-up
const CallCost kCheap{0.01, kMegabyteSecond};      // a small one's: still 5 texts of 2 KB
const CallCost kNegligible{0.001, kMegabyteSecond};

TEST(GroupPlan, AsFewGroupsAsKeepEveryJobBusyWithinTheirBounds) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> sizes;
    std::size_t filesPerCall;
    std::size_t jobs;
    std::optional<CallCost> cost;
    std::vector<std::size_t> groups;
  };
  const Case cases[] = {
      {"1000 texts of 2 KB, two jobs: two groups, not 500, 250, 125 ...", Texts(1000, 2048), 1000, 2, {},
       Groups(2, 500)},
      {"one job: one group", Texts(1000, 2048), 1000, 1, {}, {1000}},
      {"N bounds a group: three groups of 400 at most become four alike", Texts(1000, 2048), 400, 2, {},
       Groups(4, 250)},
      {"a costly start-up: groups up to 16 MB", Texts(3000, 2048), kFilesPerCallAuto, 2, kCostly, Groups(2, 1500)},
      {"a cheap one: 2 MB (1024 texts), three groups become four alike", Texts(3000, 2048), kFilesPerCallAuto, 2,
       kCheap, Groups(4, 750)},
      {"auto, a start-up negligible for texts of 100 KB: a text a call", Texts(20, 100 << 10), kFilesPerCallAuto, 2,
       kNegligible, Groups(20, 1)},
      {"N given, the same start-up: the user's groups", Texts(20, 100 << 10), 50, 2, kNegligible, Groups(2, 10)},
      {"auto before the first call: grouped", Texts(20, 100 << 10), kFilesPerCallAuto, 2, {}, Groups(2, 10)},
      {"a text a call", Texts(3, 5), 1, 2, kCostly, Groups(3, 1)},
      {"N 3 of 4 texts: two groups alike", Texts(4, 1), 3, 1, {}, Groups(2, 2)},
      {"a text larger than a group goes alone", {17 << 20, 1, 1}, kFilesPerCallAuto, 1, {}, {1, 2}},
      {"groups alike in bytes, not in texts", {3000, 1000, 1000, 1000}, kFilesPerCallAuto, 2, {}, {1, 3}},
      {"empty texts are shared out too", Texts(4, 0), kFilesPerCallAuto, 2, {}, Groups(2, 2)},
      {"fewer texts than jobs: a text each", Texts(2, 5), 10, 4, {}, Groups(2, 1)},
      {"no texts", {}, 10, 2, kCostly, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlanGroups(c.sizes, c.filesPerCall, c.jobs, c.cost), c.groups) << c.what;
}

TEST(GroupPlan, CostIsMeasuredOnlyWhereTheCallTellsIt) {
  struct Case {
    const char* what;
    double seconds;
    std::optional<double> firstOutput;
    std::uint64_t bytes, outputBytes;
    std::optional<CallCost> cost;
  };
  const Case cases[] = {
      {"start-up until the first output, the rest for the bytes", 3.0, 2.5, 1000000, 3000000, CallCost{2.5, 0.5e-6}},
      {"no output before the end", 3.0, {}, 1000000, 3000000, {}},
      {"too little output to tell a buffer's worth from the start-up", 3.0, 2.9, 1000, 3000, {}},
      {"seen after the end", 3.0, 3.1, 1000000, 3000000, CallCost{3.0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<CallCost> cost = MeasuredCallCost(c.seconds, c.firstOutput, c.bytes, c.outputBytes);
    ASSERT_EQ(cost.has_value(), c.cost.has_value()) << c.what;
    if (!cost) continue;
    EXPECT_DOUBLE_EQ(cost->startUpSeconds, c.cost->startUpSeconds) << c.what;
    EXPECT_DOUBLE_EQ(cost->secondsPerByte, c.cost->secondsPerByte) << c.what;
  }
}

}  // namespace
}  // namespace lexmora
