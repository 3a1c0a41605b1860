#pragma once
// What the window's Outputs page holds (the corpus formats a run writes besides the
// texts, and how it tags) and the batch template chosen on the Controls page. Kept in a
// file of its own beside settings.dat, whose format stays as it always was, so that
// stored settings and older versions still read it.
#include <filesystem>
#include <string>

namespace lexmora {

struct RunChoices {
  bool verticalText = false;
  bool lemmaSets = false;  // vertical text: alternative lemmas as feature sets
  bool conllu = false;
  bool keepParagraphs = false;
  bool keepMarkup = false;
  bool includeSubfolders = false;
  std::string metadataTable;  // a CSV of the texts' metadata (UTF-8); empty: none
  bool tagSmallTextsTogether = false;
  int jobs = 0;  // tagger processes at once; 0: one for each processor this process may use
  std::string batchTemplate;  // the batch template's file (UTF-8); empty: the default one
  bool operator==(const RunChoices&) const = default;
};

inline constexpr const char* kRunChoicesFileName = "run-options.json";
// The most tagger processes at once, whoever asks.
inline constexpr int kMaxTaggerJobs = 256;

// The choices in the file; the defaults for a file that is missing, and for each choice
// the file does not hold as it should (a damaged or older file costs nothing but them).
RunChoices ReadRunChoices(const std::filesystem::path& file);
// Writes the file whole through the one writer; throws the "cannot be created" error.
void WriteRunChoices(const std::filesystem::path& file, const RunChoices& choices);

}  // namespace lexmora
