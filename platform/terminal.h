#pragma once
#include <cstdio>

namespace lexmora {

// Whether the stream is an interactive terminal (for progress bars).
bool IsTerminal(std::FILE* stream);

}  // namespace lexmora

namespace lexmora {

// Standard input and output as bytes: no line-end translation (Windows); nothing to do
// elsewhere.
void UseBinaryStandardStreams();

}  // namespace lexmora
