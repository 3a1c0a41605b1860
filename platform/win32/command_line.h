#pragma once
// The command line with which the tagger batch is started (Windows only).
#include <string>

namespace lexmora {

// program "first" "second" when both arguments are non-empty, else the program alone.
// The program is not quoted: callers pass its short form, which holds no blanks. The
// arguments are file names, which on Windows cannot hold a double quote, so quoting
// keeps each one a single argument, blanks and "&|<>^" included.
std::wstring TaggerCommandLine(const std::wstring& program, const std::wstring& first,
                               const std::wstring& second);

}  // namespace lexmora
