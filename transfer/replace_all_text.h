#pragma once
#include <string>
#include <string_view>

namespace lexmora {

// Every occurrence of search replaced, scanning left to right; occurrences never
// overlap and inserted text is not searched again. An empty search finds nothing.
std::string ReplaceAllText(std::string_view text, std::string_view search,
                           std::string_view replacement);

// The same, appended to out.
void AppendReplacingAll(std::string& out, std::string_view text, std::string_view search,
                        std::string_view replacement);

}  // namespace lexmora
