#pragma once
// Shards: a corpus run split over machines or jobs, each taking a part of the same file
// list, all into the same folders, their manifests joined afterwards.
#include <cstddef>
#include <string>
#include <vector>

namespace lexmora {

// The K-th of N parts of the files (bare names in folder), balanced by size: the largest
// first, each to the part with the fewest bytes so far (ties to the lower part), so every
// shard of a run computes the same split from the same folder. Parts beyond the number
// of files stay empty, so only that many are weighed.
std::vector<std::string> ShardOf(const std::string& folder, const std::vector<std::string>& files, int k, int n);

// How many of N parts hold files: the others make no run and no manifest.
std::size_t PartsWithFiles(std::size_t files, int n);

// The file list a split was made of, by name and size: shards that split the same list
// of the same files have the same one.
std::string FileListFingerprint(const std::string& folder, const std::vector<std::string>& files);

}  // namespace lexmora
