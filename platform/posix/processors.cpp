#include "processors.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "../process.h"

namespace lexmora {
namespace {

namespace fs = std::filesystem;

// The first line of a small control file; "" when there is none.
std::string FirstLineOf(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  return line;
}

// A whole number that makes up the word; nullopt for anything else ("max", "", "1.5").
std::optional<long long> WholeNumber(std::string_view word) {
  long long value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Processors that quota microseconds in every period of that many allow, rounded up;
// 0 when the two make no quota (no limit is written "max" in v2 and -1 in v1).
int ProcessorsOf(std::optional<long long> quota, std::optional<long long> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return 0;
  const long long processors = (*quota + *period - 1) / *period;
  return static_cast<int>(std::min<long long>(processors, std::numeric_limits<int>::max()));
}

// The group's quota in the folder of its hierarchy: v2 or v1 as the files say.
int QuotaIn(const fs::path& group) {
  std::istringstream v2(FirstLineOf(group / "cpu.max"));
  std::string quota, period;
  if (v2 >> quota >> period) return ProcessorsOf(WholeNumber(quota), WholeNumber(period));
  return ProcessorsOf(WholeNumber(FirstLineOf(group / "cpu.cfs_quota_us")),
                      WholeNumber(FirstLineOf(group / "cpu.cfs_period_us")));
}

// The smallest quota from the group up to the hierarchy's root. A group that is not found
// below the root (a container that sees only its own part of the hierarchy) is skipped:
// the folders above it, the root at least, still tell.
int SmallestQuotaUpFrom(const fs::path& hierarchy, std::string group) {
  int smallest = 0;
  for (;;) {
    const int quota = QuotaIn(hierarchy / fs::path(group).relative_path());
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
    if (group.empty() || group == "/") return smallest;
    const std::size_t slash = group.rfind('/');
    group = slash == std::string::npos ? "" : group.substr(0, slash);
  }
}

}  // namespace

int CgroupProcessorQuota(const fs::path& cgroupRoot, const std::string& membership) {
  int smallest = 0;
  std::istringstream lines(membership);
  // Lines "ID:CONTROLLERS:GROUP": v2's has ID 0 and no controllers and its hierarchy
  // at the root; v1's cpu controller has a hierarchy of its own, named by its
  // controllers (cpu,cpuacct), often with a link named cpu beside it.
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string group = line.substr(second + 1);
    fs::path hierarchy;
    if (controllers.empty()) {
      hierarchy = cgroupRoot;
    } else {
      std::vector<std::string> names;
      std::istringstream split(controllers);
      for (std::string name; std::getline(split, name, ',');) names.push_back(name);
      if (std::ranges::find(names, "cpu") == names.end()) continue;
      std::error_code ec;
      hierarchy = fs::is_directory(cgroupRoot / controllers, ec) ? cgroupRoot / controllers : cgroupRoot / "cpu";
    }
    const int quota = SmallestQuotaUpFrom(hierarchy, group);
    if (quota > 0 && (smallest == 0 || quota < smallest)) smallest = quota;
  }
  return smallest;
}

int ProcessorsForTask(const char* text) {
  if (text == nullptr) return 0;
  const std::optional<long long> count = WholeNumber(text);
  return count && *count > 0 && *count <= std::numeric_limits<int>::max() ? static_cast<int>(*count) : 0;
}

int UsableProcessorCount() {
  int count = 0;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) count = CPU_COUNT(&allowed);
  if (count < 1) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    count = online > 0 ? static_cast<int>(std::min<long>(online, std::numeric_limits<int>::max())) : 1;
  }
  std::ifstream membershipFile("/proc/self/cgroup");
  std::stringstream membership;
  membership << membershipFile.rdbuf();
  if (const int quota = CgroupProcessorQuota("/sys/fs/cgroup", membership.str()); quota > 0) {
    count = std::min(count, quota);
  }
  if (const int forTask = ProcessorsForTask(std::getenv("SLURM_CPUS_PER_TASK")); forTask > 0) {
    count = std::min(count, forTask);
  }
  return count;
}

}  // namespace lexmora
