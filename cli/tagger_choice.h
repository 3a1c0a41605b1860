#pragma once
#include <string>

namespace lexmora::cli {

// The tagger path a command uses: the one given with --tagger, else the one saved in
// settings.dat next to the program. Throws UsageError when there is none.
std::string TaggerPathFor(const std::string& given);

// The given path made absolute, else the saved one as it stands (empty when none is saved).
std::string TaggerPathUnchecked(const std::string& given);

}  // namespace lexmora::cli
