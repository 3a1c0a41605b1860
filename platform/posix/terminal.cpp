/*
 * Tells terminals from files and pipes through the stream's descriptor.
 */
#include "../terminal.h"

#include <unistd.h>

namespace lexmora {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace lexmora

namespace lexmora {

// Empty because POSIX streams make no text/binary distinction.
void UseBinaryStandardStreams() {}

}  // namespace lexmora
