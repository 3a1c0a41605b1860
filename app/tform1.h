#pragma once
// The main window: the layout's controls under their own names, and one handler per
// event, each a thin call into the core. The window holds the user's choices in its
// controls, as the commands read them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "dialogs.h"
#include "folder_widgets.h"
#include "statistics_page.h"
#include "profiles/run_choices.h"
#include "profiles/tag_transfer_table.h"
#include "tagging/corpus_run.h"

namespace lexmora {

class FilePreview;
class OutputsPage;

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  // Builds the window and runs the start-up sequence (its boxes come before the window
  // shows). programFolder holds settings.dat, the template and the help file.
  TForm1(Dialogs& dialogs, std::filesystem::path programFolder, QWidget* parent = nullptr);

  // Page indexes, counting the hidden page.
  enum Page { kSourcePage = 0, kListsPage = 1, kOptionsPage = 2, kControlsPage = 3, kHelpPage = 4, kAboutPage = 5,
              kOutputsPage = 6 };

  const TagTransferTable& Table() const { return table_; }
  // The commands that must never overlap: a corpus run, a preview, an installation check.
  enum class Command { kNone, kRun, kPreview, kCheck };
  Command Busy() const { return busy_; }
  bool Running() const { return busy_ == Command::kRun; }

  // Keeps the window inside the screen's available area: moved into it, and made smaller
  // where it is larger (the pages then scroll). frame is the room the window manager's
  // frame takes around the window.
  void FitInto(const QRect& available, const QMargins& frame);

  // Controls, named as in the layout.
  QTabWidget* PageControl1;
  QWidget *TabSheet1, *TabSheet5, *TabSheet7, *TabSheet4, *TabSheet6, *TabSheet3;
  QWidget *Panel3, *Panel6;
  QLabel *Label1, *Label2, *Label8;
  PathLabel *Label9, *Label16;  // the source and the target folder
  DriveComboBox* DriveComboBox1;
  DirectoryListBox* DirectoryListBox1;
  FileListBox* filelist;
  QPlainTextEdit *Memo1, *Memo3, *Memo4, *Memo7;
  QPushButton *Button4, *Button5, *Button3;
  QCheckBox* CheckBox1;
  QLabel* Label15;
  QComboBox* ComboBox7;
  QRadioButton *RadioButton1, *RadioButton2;
  QTreeWidget* ListView1;
  QGroupBox *GroupBox3, *GroupBox4, *GroupBox2;
  QCheckBox *CheckBox2, *CheckBox4, *CheckBox5, *CheckBox3;
  QPushButton *Button24, *Button6, *Button1;
  QProgressBar* ProgressBar1;
  QLabel* RunStatus;  // under the progress bar: what the run is about to do
  QLabel *Label17, *Label18, *Label19, *Label21, *Label11;
  QPlainTextEdit *Memo10, *Memo2, *Memo9, *Memo6, *Memo5;
  QLineEdit *Edit5, *Edit1;
  QComboBox *ComboBox1, *ComboBox3;
  QPushButton *Button12, *Button20, *Button21, *Button22, *Button23;
  QPushButton *Button7, *Button10, *Button16, *Button17;
  QTextEdit* RichEdit1;
  QMenu* PopupMenu2;
  // Below the tagger controls of the Controls page: the batch template the commands
  // use; empty for the default one, which the field then names greyed.
  QGroupBox* TemplateGroup;
  QLineEdit* BatchTemplate;
  QPushButton *ChooseTemplate, *DefaultTemplate;
  // After the specified pages: what a run writes besides the texts, and how it tags.
  QWidget* TabSheet8;
  OutputsPage* Outputs;
  StatisticsPage* Statistics;  // the last page: what the lists hold
  QAction *Allitemschecked1, *Allitemsunchecked1;

  // Handlers.
  void FormCreate();
  void DirectoryListBox1Change();
  void filelistClick();
  void Button4Click();
  void Button5Click();
  void Button3Click();
  void RadioButton1Click();
  void RadioButton2Click();
  void ListView1Click();
  void ListView1DblClick();
  void Button12Click();
  void Button20Click();
  void Button21Click();
  void Allitemschecked1Click();
  void Allitemsunchecked1Click();
  void Button16Click();
  void Button17Click();
  void Button22Click();
  void Button23Click();
  void Button6Click();
  void Button1Click();
  void Button24Click();
  void Button7Click();
  void Button10Click();
  void ChooseTemplateClick();
  void DefaultTemplateClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class RunWindowControls;
  class RunHost;
  class SettingsCommandsHost;
  class PreviewWindowHost;
  class CheckHost;

  void BuildSourcePage();
  void BuildListsPage();
  void BuildOptionsPage();
  void BuildControlsPage();
  void BuildHelpAndAboutPages();
  void BuildOutputsPage();
  void ConnectHandlers();
  void FitIntoScreen();
  // The cancel is told at once: the run stops only after the file in hand.
  void AcknowledgeCancel();
  // Asked on a second cancel or a close while files are being tagged: whether their
  // taggers are ended now. Ends them when the answer is not No.
  void AskToStopTaggerNow();
  void LoadHelpFile();
  // The Outputs page's choices with the Controls page's template, kept at once in their
  // file beside settings.dat; a failure is shown as errors are.
  void SaveRunChoices(RunChoices choices);
  // The template field: the chosen file, or (greyed) the default one as it is found now.
  void ShowTemplate(const std::string& chosen);
  std::filesystem::path TemplatePath() const;

  // Runs a handler; an error that escapes it is shown as the platform shows errors.
  void Guard(const std::function<void()>& handler);
  // Runs one of the commands that must not overlap. While it runs every other handler
  // but Cancel is ignored, so that no command starts inside it and no box of another
  // command halts it; a close asked for meanwhile closes the window after it.
  void RunCommand(Command command, const std::function<void()>& body);
  void ShowTable();
  int SelectedRow() const;
  ListViewControl ListViewState() const;
  CorpusRunInputs RunInputs() const;

  Dialogs& dialogs_;
  std::filesystem::path programFolder_;
  TagTransferTable table_;
  EditControl edit1State_;     // name and geometry as settings.dat holds them
  ListViewControl listState_;  // name, geometry and column as profiles hold them
  bool cancelRequested_ = false;
  // A run's taggers ended at the user's request: not asked yet, being asked, ended.
  enum class StopNow { kNotAsked, kAsking, kStopped } stopNow_ = StopNow::kNotAsked;
  bool tagging_ = false;  // a run is in its first task, with taggers running
  Command busy_ = Command::kNone;
  bool closeRequested_ = false;  // while a command runs: no more boxes, close at its end
  bool showingTable_ = false;
  FilePreview* preview_ = nullptr;  // Memo1's, made by the first click on a file
  bool placed_ = false;   // fitted into its screen when first shown
  QMargins fittedFrame_;  // the window manager's frame as it was then
};

}  // namespace lexmora
