#include "line_splitter.h"

namespace lexmora {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  LineSplitter splitter;
  auto add = [&](std::string_view line, LineTabs) { lines.emplace_back(line); };
  splitter.Feed(text, add);
  splitter.Finish(add);
  return lines;
}

}  // namespace lexmora
