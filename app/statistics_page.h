#pragma once
// The statistics page: what a run's tagged lists hold, as lexmora-cli stats counts it
// (CountCorpus), shown in the window. The totals, tokens per tag with their counts drawn
// as bars and the tags the table lacks marked, a frequency list by token, lemma,
// lemma_POS or lemma+tag that can be narrowed to a tag and searched, and a table of the
// texts; each table can be copied, or saved as TSV or CSV. The counting runs on a thread
// of its own: the window stays responsive, a newer count abandons the older, and closing
// the window abandons it too.
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dialogs.h"
#include "profiles/tag_row.h"
#include "tagging/corpus_stats.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;

namespace lexmora {

class StatsTableModel;

// The table and options lemmas are counted under: the window's, as they stand when a
// count starts.
struct StatsTable {
  std::vector<TagRow> rows;
  TransferOptions options;
};

class StatisticsPage : public QWidget {
  Q_OBJECT
 public:
  // windowBusy tells whether the window runs a command (a run, a preview, a check): the
  // page's buttons are then ignored, as the window's other handlers are, so that no box
  // of theirs opens inside the command.
  StatisticsPage(Dialogs& dialogs, std::function<StatsTable()> table, std::function<bool()> windowBusy = nullptr,
                 QWidget* parent = nullptr);
  ~StatisticsPage() override;

  // Counts the lists of a list folder: a run's (its manifest names them, in subfolders
  // too) or any folder's *.txt lists in and below it.
  void OpenLists(const std::string& listFolder);
  // Counts the open folder again, under the table as it stands now.
  void Recount();
  // While the window runs a command, the page's buttons are greyed (and ignored, see
  // windowBusy); afterwards each is as the counts shown make it.
  void CommandRunning(bool running);
  // Whether a count is under way.
  bool Counting() const { return counting_; }
  // What the page shows; nothing before a count ended.
  const CorpusStats* Shown() const { return shown_ ? &*shown_ : nullptr; }

  // A table's cells as text, a line a row, header first: TSV (TABs and line breaks within
  // a cell as blanks) or CSV (commas; a cell with a comma, quote or line break quoted).
  enum class TextFormat { kTsv, kCsv };
  static std::string TableText(const std::vector<std::vector<std::string>>& cells, TextFormat format);
  // The cells of the table the page shows now (tags, frequencies or texts), header first.
  std::vector<std::vector<std::string>> CurrentTableCells() const;

  // Controls, for tests and the window's layout.
  QPushButton *OpenButton, *CopyButton, *SaveTsvButton, *SaveCsvButton;
  QLabel *FolderLabel, *StatusLabel, *TotalsLabel, *MissingTagsLabel;
  QProgressBar* Progress;
  QTabWidget* Views;
  QTableView *TagsView, *FrequencyView, *TextsView;
  QComboBox *FrequencyKind, *TagFilter;
  QLineEdit* Search;

  void OpenButtonClick();
  void CopyButtonClick();
  void SaveButtonClick(TextFormat format);

 private:
  struct Outcome;
  void StartCount();
  void CountEnded(int generation, const std::shared_ptr<Outcome>& outcome);
  void ShowProgress(int generation, std::size_t done, std::size_t total);
  void ShowCounts();
  void EnableButtons();
  void FillTagFilter();
  void ApplyFrequencyFilter();
  // Abandons the count under way and waits for its thread (which leaves at its next look).
  void AbandonCount();

  Dialogs& dialogs_;
  std::function<StatsTable()> table_;
  std::function<bool()> windowBusy_;
  std::string folder_;
  std::optional<CorpusStats> shown_;
  std::size_t gone_ = 0;  // lists of the shown run that were no longer there
  std::vector<const FrequencyEntry*> frequencyRows_;  // the entries the frequency list shows now
  StatsTableModel *tagsModel_, *frequencyModel_, *textsModel_;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> abandon_;
  int generation_ = 0;
  bool counting_ = false;
  bool commandRunning_ = false;
};

}  // namespace lexmora
