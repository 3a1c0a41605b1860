#pragma once
// How many processors a process may keep busy on POSIX, in parts that tests can give a
// made-up system to.
#include <filesystem>
#include <string>

namespace lexmora {

// The processors that a CPU quota of the process's control group allows, rounded up (a
// quota of 1.5 processors lets two taggers share them): the smallest quota of its group
// and the groups above it, as cgroup v2's cpu.max or v1's cpu.cfs_quota_us over
// cpu.cfs_period_us give it. 0 when no quota holds. cgroupRoot is where the control
// group file systems are mounted (/sys/fs/cgroup); membership is the text of
// /proc/self/cgroup, which names the process's group in each hierarchy.
int CgroupProcessorQuota(const std::filesystem::path& cgroupRoot, const std::string& membership);

// A scheduler's count of processors for the task (SLURM_CPUS_PER_TASK): 0 when the text is
// empty or no positive whole number.
int ProcessorsForTask(const char* text);

}  // namespace lexmora
