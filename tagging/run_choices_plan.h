#pragma once
// The window's run beyond its specified controls: what its Outputs page chose (the corpus
// formats, paragraphs, markup, subfolders, metadata, grouped calls, jobs), applied to the
// inputs the specified controls give. The command line sets the same inputs from its
// words, so a window run and `lexmora-cli run` with the same choices write the same files.
#include <string>
#include <vector>

#include "corpus_run.h"
#include "profiles/run_choices.h"

namespace lexmora {

// Tagger processes at once when none is asked for: one for each processor this process
// may use (a node's job is often allowed fewer than the node has).
int DefaultTaggerJobs();

// Applies the choices to inputs whose source, target, mode, table and options are set.
// Returns the metadata table's problems (rows that fit no text, texts without a row), to
// be shown before the run starts; throws the "cannot be opened" error for a table that
// cannot be read.
std::vector<std::string> ApplyRunChoices(const RunChoices& choices, CorpusRunInputs& inputs);

}  // namespace lexmora
