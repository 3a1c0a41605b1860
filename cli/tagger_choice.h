#pragma once
#include <filesystem>
#include <string>

namespace lexmora::cli {

// The tagger path a command uses: the one given with --tagger, else the one saved in
// settings.dat next to the program. Throws UsageError when there is none.
std::string TaggerPathFor(const std::string& given);

// The given path made absolute, else the saved one as it stands (empty when none is saved).
std::string TaggerPathUnchecked(const std::string& given);

// What a command says when the tagger path names no file (or is empty: none given or
// saved), and how to name one.
std::string NoTaggerWords(const std::string& tagger);

// The batch template a command uses (BatchTemplateFile of --template's word). Throws
// UsageError, naming every folder looked in, for a bare name that none of them holds.
std::filesystem::path TemplateFileFor(const std::string& chosen);

}  // namespace lexmora::cli
