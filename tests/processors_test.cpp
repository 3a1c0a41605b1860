// How many processors a process may keep busy: the control group's CPU quota, read from a
// made-up cgroup tree (v2 and v1, the limit at the process's group or one above it), and
// the batch system's count for the task.
#include <gtest/gtest.h>

#include <map>

#include "platform/posix/processors.h"
#include "temp_folder.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

TEST(Processors, CgroupQuotaIsTheSmallestOnTheWayUp) {
  struct Case {
    const char* what;
    std::string membership;                    // /proc/self/cgroup
    std::map<std::string, std::string> files;  // below the cgroup root
    int processors;
  };
  const Case cases[] = {
      {"v2, the own group's quota", "0::/job/step\n", {{"job/step/cpu.max", "200000 100000\n"}}, 2},
      {"v2, a part of a processor rounds up", "0::/job\n", {{"job/cpu.max", "150000 100000\n"}}, 2},
      {"v2, less than one processor is one", "0::/job\n", {{"job/cpu.max", "20000 100000\n"}}, 1},
      {"v2, no limit", "0::/job\n", {{"job/cpu.max", "max 100000\n"}}, 0},
      {"v2, the parent's smaller quota holds",
       "0::/job/step\n",
       {{"job/cpu.max", "300000 100000\n"}, {"job/step/cpu.max", "800000 100000\n"}},
       3},
      {"v2, a container sees its group as the root", "0::/\n", {{"cpu.max", "400000 100000\n"}}, 4},
      {"v2, a group not below the root: the root tells", "0::/docker/abc\n", {{"cpu.max", "100000 100000\n"}}, 1},
      {"v1, cpu and cpuacct mounted together",
       "4:cpu,cpuacct:/slurm/job\n",
       {{"cpu,cpuacct/slurm/job/cpu.cfs_quota_us", "300000\n"}, {"cpu,cpuacct/slurm/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1, cpu alone",
       "3:cpuset:/\n2:cpuacct:/\n1:cpu:/job\n0::/\n",
       {{"cpu/job/cpu.cfs_quota_us", "50000\n"}, {"cpu/job/cpu.cfs_period_us", "100000\n"}},
       1},
      {"v1, no limit",
       "1:cpu:/job\n",
       {{"cpu/job/cpu.cfs_quota_us", "-1\n"}, {"cpu/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v1, another controller's files are not the cpu's",
       "2:memory:/job\n",
       {{"memory/job/cpu.cfs_quota_us", "100000\n"}, {"memory/job/cpu.cfs_period_us", "100000\n"}},
       0},
      {"no control files", "0::/job\n", {}, 0},
      {"files that say nothing", "0::/job\n", {{"job/cpu.max", "lots\n"}}, 0},
      {"a zero period", "0::/job\n", {{"job/cpu.max", "100000 0\n"}}, 0},
      {"no membership", "", {{"cpu.max", "100000 100000\n"}}, 0},
  };
  for (const Case& c : cases) {
    test::TempFolder root;
    for (const auto& [name, text] : c.files) {
      fs::create_directories((root / name).parent_path());
      test::WriteBytes(root / name, text);
    }
    EXPECT_EQ(CgroupProcessorQuota(root.Path(), c.membership), c.processors) << c.what;
  }
}

TEST(Processors, TaskCountIsAPositiveWholeNumber) {
  const std::pair<const char*, int> cases[] = {{nullptr, 0}, {"", 0}, {"4", 4}, {"0", 0}, {"-2", 0}, {"2x", 0}, {"1.5", 0}};
  for (const auto& [text, count] : cases) EXPECT_EQ(ProcessorsForTask(text), count) << (text ? text : "unset");
}

}  // namespace
}  // namespace lexmora
