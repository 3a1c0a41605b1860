/*
 * Builds the page's three groups of controls and converts between them and a RunChoices value. A
 * change by the user goes through Changed, which updates what is enabled and then hands the
 * complete set of choices to the save callback. ShowChoices goes the other way and holds saving
 * back while it sets the controls. The controls are the only store of the choices, so Choices
 * reads them afresh at each call.
 */
#include "outputs_page.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "qt_text.h"
#include "tagging/run_choices_plan.h"

namespace lexmora {
namespace {

// Shared by the tooltips of both format boxes and the note under them, so that the three say the
// same.
constexpr const char* kRecombiningOnly =
    "Written in the mode \"Generate plain texts with following POS-options\", beside the texts.";
constexpr const char* kSmallTextsCaveat =
    "Many small texts go into one call of the tagger, which then reads its parameter file once for "
    "all of them instead of once a text: many times faster for a corpus of short texts. The texts go "
    "into as few calls as keep every tagger at once busy; how large they grow follows from what the "
    "first call shows the tagger's start-up to cost, and where it costs next to nothing, each text "
    "goes alone. The lists and texts are those of a call a text, with one exception: the tagger looks "
    "at the words before a word, across the texts of a call too, so the tags of a text's first words "
    "may differ from those it gets alone. A call that fails is made again in halves, down to a text a call; a tagger "
    "that tags the texts' markers as words (a template without -sgml) is noticed on the first call, "
    "and the run goes on a text a call.";

QCheckBox* Box(QWidget* parent, const char* name, const QString& caption, const QString& tip = {}) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setToolTip(tip);
  return box;
}

}  // namespace

// The dialogs are held by reference and must outlive the page; save must be callable, since
// Changed calls it without a check.
OutputsPage::OutputsPage(Dialogs& dialogs, std::function<void(const RunChoices&)> save, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), save_(std::move(save)) {
  setObjectName("OutputsPage");
  auto* formats = new QGroupBox("Corpus formats", this);
  VerticalText = Box(formats, "VerticalText", "Vertical text (.vrt): a token a line with its tag and lemma",
                     kRecombiningOnly);
  LemmaSets = Box(formats, "LemmaSets", "Alternative lemmas as sets (|Weide|Weiden|)");
  Conllu = Box(formats, "Conllu", "CoNLL-U (.conllu): sentences, universal tags and the STTS tags", kRecombiningOnly);
  MetadataTable = new QLineEdit(formats);
  MetadataTable->setObjectName("MetadataTable");
  // The path changes only through the two buttons and ShowChoices, so no text signal is connected
  // and the buttons' handlers call Changed themselves.
  MetadataTable->setReadOnly(true);
  MetadataTable->setPlaceholderText("none");
  ChooseMetadata = new QPushButton("[...]", formats);
  ChooseMetadata->setObjectName("ChooseMetadata");
  ClearMetadata = new QPushButton("None", formats);
  ClearMetadata->setObjectName("ClearMetadata");
  auto* metadataRow = new QHBoxLayout;
  metadataRow->addWidget(new QLabel("Metadata of the texts (CSV):", formats));
  metadataRow->addWidget(MetadataTable, 1);
  metadataRow->addWidget(ChooseMetadata);
  metadataRow->addWidget(ClearMetadata);
  auto* formatsLayout = new QVBoxLayout(formats);
  formatsLayout->addWidget(VerticalText);
  auto* lemmaSetsRow = new QHBoxLayout;
  // The indent shows that the lemma sets belong to the vertical text above; EnableByChoice ties
  // the two together.
  lemmaSetsRow->addSpacing(24);
  lemmaSetsRow->addWidget(LemmaSets);
  formatsLayout->addLayout(lemmaSetsRow);
  formatsLayout->addWidget(Conllu);
  formatsLayout->addLayout(metadataRow);
  auto* note = new QLabel(kRecombiningOnly, formats);
  note->setWordWrap(true);
  formatsLayout->addWidget(note);

  auto* texts = new QGroupBox("Texts", this);
  KeepParagraphs = Box(texts, "KeepParagraphs", "Keep paragraphs (a text breaks where its source has empty lines)");
  KeepMarkup = Box(texts, "KeepMarkup", "Keep markup lines (<p>, <s> ...) in the texts");
  IncludeSubfolders = Box(texts, "IncludeSubfolders",
                          "Include subfolders of the source directory (their structure is kept in the output folders)");
  auto* textsLayout = new QVBoxLayout(texts);
  textsLayout->addWidget(KeepParagraphs);
  textsLayout->addWidget(KeepMarkup);
  textsLayout->addWidget(IncludeSubfolders);

  auto* tagging = new QGroupBox("Tagging", this);
  SmallTextsTogether = Box(tagging, "SmallTextsTogether", "Tag small texts together",
                           kSmallTextsCaveat);
  Jobs = new QSpinBox(tagging);
  Jobs->setObjectName("Jobs");
  // 0 is the least value, and a spin box shows its special text in place of that value. With a
  // default of 8 it reads "one per processor (8)", but Choices still returns 0, not 8.
  Jobs->setRange(0, kMaxTaggerJobs);
  Jobs->setSpecialValueText(QString("one per processor (%1)").arg(DefaultTaggerJobs()));
  Jobs->setToolTip("How many tagger programs run at once. Lists, texts and progress are the same for any number.");
  auto* tagsLayout = new QFormLayout(tagging);
  tagsLayout->addRow(SmallTextsTogether);
  tagsLayout->addRow("Taggers at once:", Jobs);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(formats);
  layout->addWidget(texts);
  layout->addWidget(tagging);
  layout->addStretch(1);

  // Connected only once all the controls exist, because Changed reads every one of them. toggled
  // also comes when code sets a box, which is why ShowChoices needs its flag.
  for (QCheckBox* box : {VerticalText, LemmaSets, Conllu, KeepParagraphs, KeepMarkup, IncludeSubfolders, SmallTextsTogether}) {
    connect(box, &QCheckBox::toggled, this, &OutputsPage::Changed);
  }
  connect(Jobs, &QSpinBox::valueChanged, this, &OutputsPage::Changed);
  connect(ChooseMetadata, &QPushButton::clicked, this, [this] {
    const std::optional<std::string> table =
        dialogs_.ChooseFileToOpen({"Metadaten wählen...", "", "CSV|*.csv", ".csv"});
    // Cancelled: the table chosen before stays, and nothing is saved.
    if (!table) return;
    MetadataTable->setText(FromUtf8(*table));
    Changed();
  });
  connect(ClearMetadata, &QPushButton::clicked, this, [this] {
    MetadataTable->clear();
    Changed();
  });
  // Nothing is checked yet, so this starts the lemma sets and the metadata row disabled.
  EnableByChoice();
}

// Disabled controls are read too: with the vertical text off, lemmaSets may still be true and the
// metadata path filled. So these choices are kept and come back when their format is switched on
// again.
RunChoices OutputsPage::Choices() const {
  RunChoices choices;
  choices.verticalText = VerticalText->isChecked();
  choices.lemmaSets = LemmaSets->isChecked();
  choices.conllu = Conllu->isChecked();
  choices.keepParagraphs = KeepParagraphs->isChecked();
  choices.keepMarkup = KeepMarkup->isChecked();
  choices.includeSubfolders = IncludeSubfolders->isChecked();
  choices.metadataTable = ToUtf8(MetadataTable->text());
  choices.tagSmallTextsTogether = SmallTextsTogether->isChecked();
  choices.jobs = Jobs->value();
  return choices;
}

void OutputsPage::ShowChoices(const RunChoices& choices) {
  // Each setter below that changes a control's value sends its signal at once. Without the flag,
  // the first one would save a mixture of new choices and those still shown from before.
  showing_ = true;
  VerticalText->setChecked(choices.verticalText);
  LemmaSets->setChecked(choices.lemmaSets);
  Conllu->setChecked(choices.conllu);
  KeepParagraphs->setChecked(choices.keepParagraphs);
  KeepMarkup->setChecked(choices.keepMarkup);
  IncludeSubfolders->setChecked(choices.includeSubfolders);
  MetadataTable->setText(FromUtf8(choices.metadataTable));
  SmallTextsTogether->setChecked(choices.tagSmallTextsTogether);
  // The spin box clamps to its range: a stored -3 becomes 0, and Choices then returns 0.
  Jobs->setValue(choices.jobs);
  showing_ = false;
  // Needed even after the signals: when only the metadata path differs, no box is toggled, and the
  // button that clears it would keep its old state.
  EnableByChoice();
}

// With only CoNLL-U checked, the lemma sets are disabled but the metadata can be chosen. Enabling
// or disabling leaves checks and text as they are, so it sends no toggled signal and cannot lead
// back into Changed.
void OutputsPage::EnableByChoice() {
  LemmaSets->setEnabled(VerticalText->isChecked());
  const bool formats = VerticalText->isChecked() || Conllu->isChecked();
  MetadataTable->setEnabled(formats);
  ChooseMetadata->setEnabled(formats);
  ClearMetadata->setEnabled(formats && !MetadataTable->text().isEmpty());
}

void OutputsPage::Changed() {
  EnableByChoice();
  if (!showing_) save_(Choices());
}

}  // namespace lexmora
