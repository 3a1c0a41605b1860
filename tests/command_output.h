#pragma once
// What a shell command writes to its standard output (POSIX tests only).
#include <cstdio>
#include <memory>
#include <string>

namespace lexmora::test {

inline std::string OutputOf(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) out.append(buffer, got);
  return out;
}

}  // namespace lexmora::test
