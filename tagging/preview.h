#pragma once
// The preview: the first lines of the first source text through the tagger and, in the
// recombining mode, through the transfer rules, shown old beside new.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corpus_run.h"
#include "profiles/message_boxes.h"

namespace lexmora {

class PreviewHost : public MessageBoxes {
 public:
  // Button24's caption: "Please wait.." while the preview runs, "Preview" at every end.
  virtual void SetPreviewCaption(const std::string& caption) = 0;
  // The old pane (Memo10) and the new pane (Memo2); texts in UTF-8, whatever the
  // encodings of the source and the tagger.
  virtual void ShowOld(const std::string& ansi) = 0;
  virtual void ShowNew(const std::string& ansi) = 0;
  // Runs blocking work (the tagger) to its end; a window keeps repainting meanwhile.
  virtual void RunBlocking(const std::function<void()>& work) { work(); }
};

inline constexpr int kPreviewLines = 11;
inline constexpr const char* kPreviewInput = "preview.dat";
inline constexpr const char* kPreviewOutput = "preview2.dat";

// The sample: the first eleven lines, each after one blank, as one line.
std::string PreviewSample(const std::vector<std::string>& lines);

// Runs the preview with the run's inputs (the target folder is only checked); the two
// work files lie in workFolder, the program's folder. Returns whether the tagger gave a
// list (when it did not, the new pane shows why, in the tagger's words where it has
// any). Errors of files, templates and the installation's files (see
// RefuseIrregularInstallationFiles) are thrown after the caption is back to "Preview".
bool RunPreview(const CorpusRunInputs& inputs, const std::filesystem::path& workFolder, PreviewHost& host);

}  // namespace lexmora
