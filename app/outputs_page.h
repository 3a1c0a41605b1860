#pragma once
// The Outputs page: what a run writes besides the texts (vertical text, CoNLL-U, the
// texts' metadata in them), whether paragraphs and markup are kept, whether the source
// folder's subfolders are read, and how the tagger is called (small texts together, the
// number of taggers at once). Every change is kept at once in its file beside
// settings.dat; a run reads the page as it stands when it starts.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "dialogs.h"
#include "profiles/run_choices.h"

namespace lexmora {

class OutputsPage : public QWidget {
  Q_OBJECT
 public:
  // save: how a change is kept (the window writes it beside settings.dat and shows a
  // failure as it shows errors).
  OutputsPage(Dialogs& dialogs, std::function<void(const RunChoices&)> save, QWidget* parent);

  RunChoices Choices() const;
  // Shows the choices without saving them.
  void ShowChoices(const RunChoices& choices);

  QCheckBox *VerticalText, *LemmaSets, *Conllu, *KeepParagraphs, *KeepMarkup, *IncludeSubfolders, *SmallTextsTogether;
  QLineEdit* MetadataTable;
  QPushButton *ChooseMetadata, *ClearMetadata;
  QSpinBox* Jobs;

 private:
  void Changed();
  void EnableByChoice();

  Dialogs& dialogs_;
  std::function<void(const RunChoices&)> save_;
  bool showing_ = false;
};

}  // namespace lexmora
