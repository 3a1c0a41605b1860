/*
 * Builds the result in one pass, appending the stretch before each match, then the replacement.
 */
#include "replace_all_text.h"

namespace lexmora {

void AppendReplacingAll(std::string& out, std::string_view text, std::string_view search,
                        std::string_view replacement) {
  // An empty search would match at from without ever advancing it, so the loop would never end.
  if (search == replacement || search.empty()) {
    out += text;
    return;
  }
  std::size_t from = 0;
  for (std::size_t at = text.find(search); at != std::string_view::npos;
       at = text.find(search, from)) {
    out.append(text, from, at - from);
    out.append(replacement);
    // Replacing "aa" with "b" in "aaa" matches at 0, resumes at 2 and gives "ba".
    from = at + search.size();
  }
  out.append(text, from);
}

std::string ReplaceAllText(std::string_view text, std::string_view search,
                           std::string_view replacement) {
  std::string result;
  result.reserve(text.size());
  AppendReplacingAll(result, text, search, replacement);
  return result;
}

}  // namespace lexmora
