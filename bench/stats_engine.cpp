// The statistics page's count in the engine alone: CountCorpus over a list folder as the
// window asks for it (each list apart, every entry with its tag, the whole frequency
// list), for each kind of frequency list; the best of three runs each and the process's
// peak memory. Usage: stats_engine LIST_FOLDER
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "profiles/tag_transfer_table.h"
#include "tagging/corpus_stats.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stats_engine LIST_FOLDER\n");
    return 2;
  }
  using namespace lexmora;
  CorpusStatsRequest request;
  request.lists = ListsOfListFolder(argv[1]);
  request.rows = TagTransferTable().Rows();
  request.byText = true;
  request.textFrequencies = false;
  request.frequencyList = true;
  request.entriesByTag = true;
  for (const char* kind : kFrequencyKinds) {
    request.frequencyOf = kind;
    double best = 1e9;
    std::uint64_t tokens = 0, types = 0;
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const CorpusStats stats = *CountCorpus(request);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      tokens = stats.all.stats.total.tokens;
      types = stats.all.types;
    }
    std::printf("engine, %-9s %zu lists, %llu tokens, %llu types: %.3f s\n", kind, request.lists.size(),
                static_cast<unsigned long long>(tokens), static_cast<unsigned long long>(types), best);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("engine peak memory: %ld MB\n", usage.ru_maxrss / 1024);
  return 0;
}
