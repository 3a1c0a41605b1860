// The window's handlers: each reads the controls, calls the core and shows the result.
#include <QCloseEvent>

#include "file_preview.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/stop_requests.h"
#include "rtf_reader.h"
#include "tagging/paths.h"
#include "tagging/tag_file.h"
#include "tagging/tagger_batch.h"
#include "tform1_hosts.h"
#include "outputs_page.h"
#include "statistics_page.h"

namespace lexmora {

void TForm1::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    dialogs_.ShowFailure(WithFullStop(error.what()));
  }
}

void TForm1::RunCommand(Command command, const std::function<void()>& body) {
  // The buttons whose handlers the command ignores are greyed while it runs, and each
  // gets its own state back at every end. A run locks and frees its own three (Run,
  // Preview, Cancel) as it goes.
  std::vector<QPushButton*> buttonsItIgnores = {Button4,  Button5,  Button3,  Button12, Button20, Button21,
                                                Button22, Button23, Button16, Button17, Button7,  Button10,
                                                ChooseTemplate, DefaultTemplate};
  if (command != Command::kRun) buttonsItIgnores.insert(buttonsItIgnores.end(), {Button6, Button24});
  struct Idle {
    TForm1& form;
    std::vector<std::pair<QWidget*, bool>> greyed;
    std::vector<std::pair<QAction*, bool>> greyedActions;
    ~Idle() {
      for (auto [control, enabled] : greyed) control->setEnabled(enabled);
      for (auto [action, enabled] : greyedActions) action->setEnabled(enabled);
      form.busy_ = Command::kNone;
      form.Statistics->CommandRunning(false);
    }
  } idle{*this, {}, {}};
  for (QPushButton* button : buttonsItIgnores) {
    // Its own state, not its group's: a disabled group box greys its buttons too.
    idle.greyed.emplace_back(button, button->isEnabledTo(button->parentWidget()));
    button->setEnabled(false);
  }
  for (QAction* action : {Allitemschecked1, Allitemsunchecked1}) {
    idle.greyedActions.emplace_back(action, action->isEnabled());
    action->setEnabled(false);
  }
  busy_ = command;
  Statistics->CommandRunning(true);
  body();
}

void TForm1::ConnectHandlers() {
  // While a command runs, only Cancel and the file preview are taken: any other handler
  // could start a command inside it or open a box that holds it up.
  auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    connect(sender, signal, this, [this, handler] {
      if (busy_ != Command::kNone && handler != &TForm1::Button1Click && handler != &TForm1::filelistClick) return;
      Guard([this, handler] { (this->*handler)(); });
      if (closeRequested_ && busy_ == Command::kNone) close();
    });
  };
  // Choosing a drive moves the folder list there, which refills the file list.
  connect(DriveComboBox1, &DriveComboBox::DriveChosen, this, [this](const QString& root) {
    DirectoryListBox1->SetDirectory(root);
    emit DirectoryListBox1->DirectoryChanged();
  });
  connect(DirectoryListBox1, &DirectoryListBox::DirectoryChanged, this, [this] {
    filelist->SetDirectory(DirectoryListBox1->Directory());
    DriveComboBox1->ShowDriveOf(DirectoryListBox1->Directory());
    Guard([this] { DirectoryListBox1Change(); });
  });
  on(filelist, &QListWidget::currentRowChanged, &TForm1::filelistClick);
  on(Button4, &QPushButton::clicked, &TForm1::Button4Click);
  on(Button5, &QPushButton::clicked, &TForm1::Button5Click);
  on(Button3, &QPushButton::clicked, &TForm1::Button3Click);
  connect(RadioButton1, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) Guard([this] { RadioButton1Click(); });
  });
  connect(RadioButton2, &QRadioButton::toggled, this, [this](bool checked) {
    if (checked) Guard([this] { RadioButton2Click(); });
  });
  on(ListView1, &QTreeWidget::itemClicked, &TForm1::ListView1Click);
  on(ListView1, &QTreeWidget::itemDoubleClicked, &TForm1::ListView1DblClick);
  connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (showingTable_) return;  // a click on a row's box toggles its mark
    table_.SetChecked(static_cast<std::size_t>(ListView1->indexOfTopLevelItem(item)),
                      item->checkState(0) == Qt::Checked);
  });
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu2->popup(ListView1->viewport()->mapToGlobal(at)); });
  on(Button12, &QPushButton::clicked, &TForm1::Button12Click);
  on(Button20, &QPushButton::clicked, &TForm1::Button20Click);
  on(Button21, &QPushButton::clicked, &TForm1::Button21Click);
  on(Allitemschecked1, &QAction::triggered, &TForm1::Allitemschecked1Click);
  on(Allitemsunchecked1, &QAction::triggered, &TForm1::Allitemsunchecked1Click);
  on(Button16, &QPushButton::clicked, &TForm1::Button16Click);
  on(Button17, &QPushButton::clicked, &TForm1::Button17Click);
  on(Button22, &QPushButton::clicked, &TForm1::Button22Click);
  on(Button23, &QPushButton::clicked, &TForm1::Button23Click);
  on(Button6, &QPushButton::clicked, &TForm1::Button6Click);
  on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
  on(Button24, &QPushButton::clicked, &TForm1::Button24Click);
  on(Button7, &QPushButton::clicked, &TForm1::Button7Click);
  on(Button10, &QPushButton::clicked, &TForm1::Button10Click);
  on(ChooseTemplate, &QPushButton::clicked, &TForm1::ChooseTemplateClick);
  on(DefaultTemplate, &QPushButton::clicked, &TForm1::DefaultTemplateClick);
}

// Start-up: an error of the settings is shown, and the steps after it still run, so the
// window opens in the state its mode gives, with its help.
void TForm1::FormCreate() {
  Label9->setText(DirectoryListBox1->Directory());
  Label9->adjustSize();
  Guard([this] {
    SettingsCommandsHost host(*this);
    LoadStartupSettings(edit1State_, programFolder_, host);
    Edit1->setText(FromUtf8(edit1State_.text));
  });
  RadioButton1Click();
  Guard([this] { LoadHelpFile(); });
  // Reading creates no folder: without a settings folder the pages keep their defaults.
  RunChoices choices;
  if (const std::filesystem::path folder = WorkFolderName(programFolder_); !folder.empty()) {
    choices = ReadRunChoices(folder / kRunChoicesFileName);
  }
  Outputs->ShowChoices(choices);
  ShowTemplate(choices.batchTemplate);
}

void TForm1::SaveRunChoices(RunChoices choices) {
  choices.batchTemplate = ToUtf8(BatchTemplate->text());
  Guard([&] { WriteRunChoices(WorkFolder(programFolder_) / kRunChoicesFileName, choices); });
}

void TForm1::ShowTemplate(const std::string& chosen) {
  BatchTemplate->setText(FromUtf8(chosen));
  BatchTemplate->setPlaceholderText(FromUtf8(Utf8Path(BatchTemplateFile(programFolder_, ""))));
  DefaultTemplate->setEnabled(!chosen.empty());
}

std::filesystem::path TForm1::TemplatePath() const {
  return BatchTemplateFile(programFolder_, ToUtf8(BatchTemplate->text()));
}

void TForm1::LoadHelpFile() {
  const std::filesystem::path file = DataFileOf(programFolder_, "Lexmora_Kurzanleitung.rtf");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  QTextDocument document;
  LoadRtf(ReadFileBytes(file), document);  // the built-in guide stays when this fails
  RichEdit1->setDocument(document.clone(RichEdit1));
}

void TForm1::DirectoryListBox1Change() {
  Label9->setText(DirectoryListBox1->Directory());
  Label9->adjustSize();
}

// Read on a thread of its own and shown a part at a time, so that the window keeps
// answering; a click on another file abandons the read. It starts no command and may be
// used during one: an error reading the file is then shown in Memo1, since a box would
// hold the command up.
void TForm1::filelistClick() {
  if (filelist->currentItem() == nullptr) return;
  const auto failed = [this](const std::string& message) {
    if (busy_ != Command::kNone) {
      Memo1->setPlainText(FromUtf8(WithFullStop(message)));
    } else {
      dialogs_.ShowFailure(WithFullStop(message));
    }
  };
  try {
    const std::string path = JoinPath(ToUtf8(filelist->Directory()), filelist->CurrentName());
    if (preview_ == nullptr) preview_ = new FilePreview(*Memo1);
    // Decoded as the run decodes the text for the tagger, so the preview shows what it gets.
    preview_->Show(PathFromUtf8(path), RunInputs().sourceEncoding, failed);
  } catch (const std::exception& error) {
    failed(error.what());
  }
}

void TForm1::Button4Click() {
  const std::optional<std::string> folder = dialogs_.ChooseFolder("Verzeichnis auswählen:");
  Label16->setText(folder ? FromUtf8(*folder) : QString());
  Label16->adjustSize();
}

void TForm1::Button5Click() {
  Label16->setText(Label9->text());
  Label16->adjustSize();
}

void TForm1::Button3Click() {
  if (IsExistingFolder(ToUtf8(Label16->text()))) {
    PageControl1->setCurrentIndex(kOptionsPage);
  } else {
    dialogs_.ShowPlain("Please choose target directory!");
  }
}

void TForm1::RadioButton1Click() {
  const bool recombining = RadioButton2->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{ListView1, GroupBox3, GroupBox4, CheckBox2,
                                                          CheckBox3, CheckBox4, CheckBox5}) {
    control->setEnabled(recombining);
  }
}

void TForm1::RadioButton2Click() { RadioButton1Click(); }

// Shows the table's rows; items are kept, so selection and scrolling stay.
void TForm1::ShowTable() {
  showingTable_ = true;
  const std::vector<TagRow>& rows = table_.Rows();
  if (ListView1->topLevelItemCount() != static_cast<int>(rows.size())) {
    ListView1->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto* item = new QTreeWidgetItem(ListView1);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(static_cast<int>(i));
    item->setText(0, FromAnsi(rows[i].tag));
    item->setText(1, FromAnsi(rows[i].target));
    item->setCheckState(0, rows[i].checked ? Qt::Checked : Qt::Unchecked);
  }
  showingTable_ = false;
}

int TForm1::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  return selected.isEmpty() ? -1 : ListView1->indexOfTopLevelItem(selected.front());
}

void TForm1::ListView1Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  const TagRow& tagRow = table_.Rows()[static_cast<std::size_t>(row)];
  Edit5->setText(FromAnsi(tagRow.tag));
  ComboBox1->setCurrentIndex(ComboBox1->findText(FromAnsi(tagRow.target), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TForm1::ListView1DblClick() {
  if (SelectedRow() < 0) return;
  ListView1Click();
  GroupBox3->setEnabled(true);
  ListView1->setEnabled(false);
  ComboBox1->setFocus();
}

void TForm1::Button12Click() {
  const int row = SelectedRow();
  if (row < 0) return;
  table_.SetTarget(static_cast<std::size_t>(row), ToAnsi(ComboBox1->currentText()));
  ShowTable();
  Button20Click();
}

void TForm1::Button20Click() {
  Edit5->clear();
  ComboBox1->setCurrentIndex(-1);
  GroupBox3->setEnabled(false);
  ListView1->setEnabled(true);
}

void TForm1::Button21Click() {
  const std::string word = ToUtf8(ComboBox3->currentText());
  if (dialogs_.AskQuestion("Surely set all listoptions to " + word + "?") == BoxAnswer::kNo) return;
  table_.SetAllTargets(AnsiFromUtf8(word));
  ShowTable();
}

void TForm1::Allitemschecked1Click() {
  table_.CheckAll();
  ShowTable();
}

void TForm1::Allitemsunchecked1Click() {
  table_.UncheckAll();
  ShowTable();
}

ListViewControl TForm1::ListViewState() const {
  ListViewControl state = listState_;
  state.geometry = {ListView1->x(), ListView1->y(), ListView1->width(), ListView1->height()};
  state.firstColumnWidth = ListView1->columnWidth(0);
  state.enabled = ListView1->isEnabled();
  state.rows = table_.Rows();
  return state;
}

void TForm1::Button16Click() {
  SettingsCommandsHost host(*this);
  EditControl edit = edit1State_;
  edit.text = ToUtf8(Edit1->text());
  SaveActualSettings(edit, programFolder_, host);
}

void TForm1::Button17Click() {
  SettingsCommandsHost host(*this);
  EditControl edit = edit1State_;
  edit.text = ToUtf8(Edit1->text());
  LoadSettingsFromFile(edit, programFolder_, host);
  edit1State_ = edit;
  Edit1->setText(FromUtf8(edit.text));
}

void TForm1::Button22Click() {
  SettingsCommandsHost host(*this);
  ListViewControl state = ListViewState();
  if (!LoadProfile(state, host)) return;
  table_.ReplaceRows(state.rows);
  listState_ = state;
  ListView1->setGeometry(state.geometry.left, state.geometry.top, state.geometry.width, state.geometry.height);
  ListView1->setColumnWidth(0, state.firstColumnWidth);
  ListView1->setEnabled(state.enabled);
  ShowTable();
  ListView1->clearSelection();
}

void TForm1::Button23Click() {
  SettingsCommandsHost host(*this);
  SaveProfile(ListViewState(), host);
}

CorpusRunInputs TForm1::RunInputs() const {
  CorpusRunInputs inputs;
  inputs.sourceFolder = ToUtf8(Label9->text());
  inputs.files = filelist->Names();
  inputs.targetFolder = ToUtf8(Label16->text());
  inputs.taggerPath = ToUtf8(Edit1->text());
  inputs.language = ToUtf8(ComboBox7->currentText());
  inputs.mode = RadioButton2->isChecked() ? RunMode::kRecombining : RunMode::kTaggingOnly;
  inputs.listsInSubfolder = CheckBox1->isChecked();
  if (CheckBox3->isChecked()) inputs.deleteLists = CorpusRunInputs::ListDeletion::kAtEveryEnd;
  inputs.rows = table_.Rows();
  inputs.options = {CheckBox2->isChecked(), CheckBox4->isChecked(), CheckBox5->isChecked()};
  inputs.templatePath = TemplatePath();
  return inputs;
}

void TForm1::Button6Click() {
  RunCommand(Command::kRun, [this] {
    RunHost host(*this);
    const CorpusRunOutcome outcome = RunWindowCorpus(RunInputs(), Outputs->Choices(), host);
    // The statistics page shows what the run's lists hold.
    if (outcome.filesTagged > 0 && !outcome.listsDeleted) Statistics->OpenLists(outcome.listFolder);
    // Taggers ended at the user's request keep no later program from starting.
    if (AllProgramsEnded()) StartProgramsAgain();
  });
}

void TForm1::Button1Click() {
  if (cancelRequested_ && Running()) {
    AskToStopTaggerNow();
    return;
  }
  cancelRequested_ = true;
  AcknowledgeCancel();
}

void TForm1::AcknowledgeCancel() {
  if (!Running()) return;
  // Cancel stays usable while taggers run: a second click offers to end them now.
  Button1->setEnabled(tagging_ && stopNow_ == StopNow::kNotAsked);
  RunStatus->setText(tagging_ ? "Cancelled: the run stops after the file in hand. Cancel again to stop the tagger now."
                              : "Cancelled: the run stops after the file in hand.");
}

void TForm1::AskToStopTaggerNow() {
  if (!tagging_ || stopNow_ != StopNow::kNotAsked) return;
  stopNow_ = StopNow::kAsking;  // one question at a time, however often the user clicks
  if (dialogs_.AskQuestion("Stop the tagger now? The file in hand is not tagged.") == BoxAnswer::kNo) {
    stopNow_ = StopNow::kNotAsked;
    return;
  }
  stopNow_ = StopNow::kStopped;
  cancelRequested_ = true;
  EndAllPrograms();
  Button1->setEnabled(false);
  RunStatus->setText("Stopping the tagger...");
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (busy_ != Command::kNone) {
    // A run finishes the file in hand first, unless the user has its taggers ended now,
    // and shows no end box; any command ends before the window closes (the handler
    // closes it then).
    const bool askedBefore = closeRequested_;
    cancelRequested_ = true;
    AcknowledgeCancel();
    if (!askedBefore && Running()) AskToStopTaggerNow();
    closeRequested_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

}  // namespace lexmora
