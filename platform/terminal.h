#pragma once
#include <cstdio>

namespace lexmora {

// Whether the stream is an interactive terminal (for progress bars).
bool IsTerminal(std::FILE* stream);

}  // namespace lexmora
