// The window's layout: every control at its place, size, caption and initial state.
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "rtf_reader.h"
#include "tagging/tagger_batch.h"
#include "texts.h"
#include "tform1.h"
#include "outputs_page.h"
#include "qt_dialogs.h"
#include "profiles/settings_commands.h"

namespace lexmora {
namespace {

// The window's size as laid out; smaller only on a screen too small for it.
const QSize kWindowSize(666, 541);

template <typename Widget, typename... Args>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width, int height, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

template <typename Label = QLabel>
Label* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                 const char* caption, bool bold = false, bool navy = false) {
  auto* label = Make<Label>(parent, name, left, top, width, height, QString::fromUtf8(caption));
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  if (navy) label->setStyleSheet("color: navy;");
  label->adjustSize();  // labels size themselves to their text
  return label;
}

void MakeBold(QWidget* widget) {
  QFont font = widget->font();
  font.setBold(true);
  widget->setFont(font);
}

// A read-only memo keeps its caret: it is a Tab stop, and without a caret the focus
// on it could not be seen.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, int left, int top, int width, int height,
                         bool wrap, bool visible = true) {
  auto* memo = Make<QPlainTextEdit>(parent, name, left, top, width, height);
  memo->setReadOnly(true);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  memo->setVisible(visible);
  return memo;
}

QComboBox* MakeTargetBox(QWidget* parent, const char* name, int left, int top) {
  auto* box = Make<QComboBox>(parent, name, left, top, 89, 21);
  for (const char* word : kTransferTargets) box->addItem(word);
  box->setCurrentIndex(-1);  // none chosen at start
  return box;
}

// Keyboard focus in the order given.
void FocusOrder(std::initializer_list<QWidget*> widgets) {
  QWidget* previous = nullptr;
  for (QWidget* widget : widgets) {
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(const QColor& colour) {
  const auto linear = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& one, const QColor& other) {
  const double a = Luminance(one), b = Luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The system's ink for selected text, unless it is hard to read on the highlight (white on
// the light blue some themes have): then black or white, whichever reads better.
QColor InkOn(const QColor& highlight, const QColor& ink) {
  if (Contrast(ink, highlight) >= 4.5) return ink;
  const QColor black(Qt::black), white(Qt::white);
  return Contrast(black, highlight) >= Contrast(white, highlight) ? black : white;
}

// The tag table's cells. The selected row is filled with the active highlight here, not
// by the style, so that it stands out in every state (focused or not, enabled or not, as
// during a single update): the Windows style draws it in a pale tint that a disabled table
// turns to grey on grey. Grid lines are drawn over each cell.
class TagTableDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    if (option.state & QStyle::State_Selected) {
      const QColor highlight = option.palette.color(QPalette::Active, QPalette::Highlight);
      painter->fillRect(option.rect, highlight);
      cell.state &= ~QStyle::State_Selected;
      const QColor ink = InkOn(highlight, option.palette.color(QPalette::Active, QPalette::HighlightedText));
      for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        cell.palette.setColor(group, QPalette::Text, ink);
      }
    }
    QStyledItemDelegate::paint(painter, cell, index);
    painter->save();
    painter->setPen(QColor(0xd8, 0xd8, 0xd8));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }
};

// A page keeps the layout's size (the window's, less the tab widget's frame and tab bar).
// On a screen too small for the window it scrolls inside its tab, so that the tab bar
// stays in view; the tab's own background shows through, as on a page without scroll bars.
const QSize kPageSize(658, 513);

QWidget* AddPage(QTabWidget* pages, const char* name, const char* caption) {
  auto* scroller = new QScrollArea;
  scroller->setObjectName(QString(name) + "Scroller");
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setFocusPolicy(Qt::NoFocus);
  scroller->setWidgetResizable(true);
  auto* page = new QWidget;
  page->setObjectName(name);
  page->setMinimumSize(kPageSize);
  scroller->setWidget(page);
  page->setAutoFillBackground(false);
  scroller->viewport()->setAutoFillBackground(false);
  pages->addTab(scroller, caption);
  return page;
}

}  // namespace

void TForm1::BuildSourcePage() {
  Panel3 = Make<QWidget>(TabSheet1, "Panel3", 0, 0, 658, 513);
  Label1 = MakeLabel(Panel3, "Label1", 8, 16, 203, 13, "Choose directory including textfiles:", true);
  Label9 = MakeLabel<PathLabel>(Panel3, "Label9", 216, 16, 15, 13, "[...]", false, true);
  Label2 = MakeLabel(Panel3, "Label2", 416, 32, 70, 13, "File-Priview:", true);
  DriveComboBox1 = Make<DriveComboBox>(Panel3, "DriveComboBox1", 8, 48, 177, 19);
  DirectoryListBox1 = Make<DirectoryListBox>(Panel3, "DirectoryListBox1", 8, 80, 177, 257);
  filelist = Make<FileListBox>(Panel3, "filelist", 192, 48, 217, 289);
  Memo1 = MakeMemo(Panel3, "Memo1", 416, 48, 225, 289, true);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Label8 = MakeLabel(Panel3, "Label8", 8, 384, 74, 13, "target folder:", true);
  Label16 = MakeLabel<PathLabel>(Panel3, "Label16", 88, 384, 15, 13, "[...]", false, true);
  Button4 = Make<QPushButton>(Panel3, "Button4", 8, 408, 121, 25, "Open folder");
  Button5 = Make<QPushButton>(Panel3, "Button5", 136, 408, 121, 25, "= source directory");
  CheckBox1 = Make<QCheckBox>(Panel3, "CheckBox1", 264, 408, 257, 25,
                              "Save tagged files in subdirectory (recommended)");
  CheckBox1->setChecked(true);
  // At 8 pixels smoothed strokes come out light grey, as if the box were disabled: drawn
  // without smoothing, fitted to the pixel grid, its caption is as dark as the others.
  QFont small = CheckBox1->font();
  small.setPixelSize(8);
  small.setStyleStrategy(QFont::NoAntialias);
  small.setHintingPreference(QFont::PreferFullHinting);
  CheckBox1->setFont(small);
  Button3 = Make<QPushButton>(Panel3, "Button3", 520, 440, 115, 25, ">> Tag options");
  FocusOrder({Memo1, filelist, DriveComboBox1, DirectoryListBox1, Button3, Button4, Button5, CheckBox1});
}

void TForm1::BuildListsPage() {
  Memo3 = MakeMemo(TabSheet5, "Memo3", 0, 8, 642, 355, false);
  Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo4 = MakeMemo(TabSheet5, "Memo4", 712, 440, 89, 57, false, false);
  Memo7 = MakeMemo(TabSheet5, "Memo7", 16, 200, 601, 145, true, false);
}

void TForm1::BuildOptionsPage() {
  QWidget* page = TabSheet7;
  Label15 = MakeLabel(page, "Label15", 16, 12, 51, 13, "Language:");
  ComboBox7 = Make<QComboBox>(page, "ComboBox7", 73, 9, 145, 21);
  ComboBox7->setEditable(true);
  ComboBox7->setEditText(kLanguage);
  ComboBox7->setEnabled(false);
  RadioButton1 = Make<QRadioButton>(page, "RadioButton1", 16, 47, 241, 17, "Only generate TreeTagger-Outputfiles");
  RadioButton2 = Make<QRadioButton>(page, "RadioButton2", 263, 47, 290, 17,
                                    "Generate plain texts with following POS-options");
  MakeBold(RadioButton1);
  MakeBold(RadioButton2);
  RadioButton1->setChecked(true);

  ListView1 = Make<QTreeWidget>(page, "ListView1", 16, 78, 361, 161);
  ListView1->setColumnCount(2);
  ListView1->setHeaderLabels({"part of speech", "transfer to"});
  ListView1->setColumnWidth(0, 100);
  ListView1->header()->setStretchLastSection(true);
  // Every column may be dragged to another place, the first too (Qt keeps it fixed
  // unless told).
  ListView1->header()->setSectionsMovable(true);
  ListView1->header()->setFirstSectionMovable(true);
  ListView1->setRootIsDecorated(false);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->setItemDelegate(new TagTableDelegate(ListView1));
  PopupMenu2 = new QMenu(this);
  PopupMenu2->setObjectName("PopupMenu2");
  Allitemschecked1 = PopupMenu2->addAction("All items checked");
  Allitemschecked1->setObjectName("Allitemschecked1");
  Allitemsunchecked1 = PopupMenu2->addAction("All items unchecked");
  Allitemsunchecked1->setObjectName("Allitemsunchecked1");

  GroupBox3 = Make<QGroupBox>(page, "GroupBox3", 384, 78, 121, 161, "Single update");
  GroupBox3->setEnabled(false);
  Label18 = MakeLabel(GroupBox3, "Label18", 19, 24, 22, 13, "POS");
  Edit5 = Make<QLineEdit>(GroupBox3, "Edit5", 16, 40, 89, 21);
  Edit5->setReadOnly(true);
  Label19 = MakeLabel(GroupBox3, "Label19", 15, 80, 60, 13, "transfer to:");
  ComboBox1 = MakeTargetBox(GroupBox3, "ComboBox1", 16, 100);
  Button12 = Make<QPushButton>(GroupBox3, "Button12", 16, 128, 41, 25, "Save");
  Button20 = Make<QPushButton>(GroupBox3, "Button20", 64, 128, 41, 25, "Cancel");

  GroupBox4 = Make<QGroupBox>(page, "GroupBox4", 512, 78, 121, 161, "General update");
  Label21 = MakeLabel(GroupBox4, "Label21", 19, 24, 60, 13, "Set all to");
  ComboBox3 = MakeTargetBox(GroupBox4, "ComboBox3", 16, 40);
  Button21 = Make<QPushButton>(GroupBox4, "Button21", 16, 64, 89, 25, "Set");
  Button22 = Make<QPushButton>(GroupBox4, "Button22", 16, 96, 89, 25, "Load profile");
  Button23 = Make<QPushButton>(GroupBox4, "Button23", 16, 128, 89, 25, "Save profile");

  CheckBox2 = Make<QCheckBox>(page, "CheckBox2", 16, 246, 193, 17, "Token instead <UnKnown> Lemma");
  CheckBox4 = Make<QCheckBox>(page, "CheckBox4", 16, 262, 209, 17, "Conserve numbers (transfer to lemmata)");
  CheckBox5 = Make<QCheckBox>(page, "CheckBox5", 16, 278, 225, 17,
                              QString::fromUtf8("Sign for multible lemmata: \"µ\" instead of \"|\""));
  CheckBox3 = Make<QCheckBox>(page, "CheckBox3", 264, 246, 273, 25, "Delete temp tag lists after recombining corpora");
  for (QCheckBox* box : {CheckBox2, CheckBox4, CheckBox5}) box->setChecked(true);
  // The indicator takes more room here than in the layout's style: captions keep their room.
  for (QCheckBox* box : {CheckBox2, CheckBox4, CheckBox5, CheckBox3}) {
    box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
  }

  Button24 = Make<QPushButton>(page, "Button24", 16, 302, 137, 25, "Preview");
  Button6 = Make<QPushButton>(page, "Button6", 159, 302, 330, 25, kRunCaption);
  // Red while it can be pressed; disabled, it greys as every other button does.
  QPalette runColours = Button6->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    runColours.setColor(group, QPalette::ButtonText, Qt::red);
  }
  Button6->setPalette(runColours);
  Button1 = Make<QPushButton>(page, "Button1", 496, 302, 137, 25, "Cancel");
  Button1->setEnabled(false);
  ProgressBar1 = Make<QProgressBar>(page, "ProgressBar1", 159, 334, 474, 17);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  RunStatus = Make<QLabel>(page, "RunStatus", 159, 351, 474, 14);
  Label17 = MakeLabel(page, "Label17", 16, 350, 120, 13, "Preview: old - new");
  Memo10 = MakeMemo(page, "Memo10", 16, 366, 305, 137, true);
  Memo2 = MakeMemo(page, "Memo2", 320, 366, 313, 137, true);
  QFont courier("Courier New");
  courier.setStyleHint(QFont::Monospace);
  courier.setPointSize(8);
  for (QPlainTextEdit* pane : {Memo10, Memo2}) {
    pane->setFont(courier);
    pane->setStyleSheet("color: navy;");
  }
  // One run with the update groups' controls in their groups' places: a group box takes
  // no focus, so ordering the groups would leave their controls elsewhere in the chain,
  // and Tab would pass the page's tab bar in the middle of the page.
  FocusOrder({ComboBox7, Memo2, ListView1, Edit5, ComboBox1, Button12, Button20, Button21, ComboBox3, Button22,
              Button23, Button24, Button6, CheckBox2, CheckBox3, CheckBox4, Memo10, Button1, CheckBox5,
              RadioButton1, RadioButton2});
}

void TForm1::BuildControlsPage() {
  GroupBox2 = Make<QGroupBox>(TabSheet4, "GroupBox2", 16, 16, 561, 313, "Tagging controls");
  Label11 = MakeLabel(GroupBox2, "Label11", 16, 32, 160, 13, "Path and file of TreeTagger");
  Edit1 = Make<QLineEdit>(GroupBox2, "Edit1", 16, 48, 313, 25);
  Edit1->setReadOnly(true);
  Button7 = Make<QPushButton>(GroupBox2, "Button7", 336, 48, 25, 25, "[...]");
  Button10 = Make<QPushButton>(GroupBox2, "Button10", 376, 48, 169, 25, "Check TreeTagger-Functionality");
  Memo9 = MakeMemo(GroupBox2, "Memo9", 16, 80, 529, 217, true);
  Memo9->setFrameStyle(QFrame::NoFrame);
  Memo9->setStyleSheet("background: white;");
  Memo9->setPlainText(kTaggerNote);
  Button16 = Make<QPushButton>(TabSheet4, "Button16", 376, 440, 121, 25, "Save actual settings");
  Button17 = Make<QPushButton>(TabSheet4, "Button17", 512, 440, 121, 25, "Load settings from file");
  TemplateGroup = Make<QGroupBox>(TabSheet4, "TemplateGroup", 16, 344, 561, 81, "Batch template");
  BatchTemplate = Make<QLineEdit>(TemplateGroup, "BatchTemplate", 16, 24, 369, 25);
  BatchTemplate->setReadOnly(true);
  BatchTemplate->setToolTip(QString("The commands that tag one file. ") + kUtf8TemplateName +
                            " is the one for current UTF-8 releases of TreeTagger (cmd/utf8-tokenize.perl).");
  ChooseTemplate = Make<QPushButton>(TemplateGroup, "ChooseTemplate", 392, 24, 25, 25, "[...]");
  DefaultTemplate = Make<QPushButton>(TemplateGroup, "DefaultTemplate", 424, 24, 121, 25, "Default template");
  auto* templateNote = MakeLabel(TemplateGroup, "TemplateNote", 16, 54, 529, 16,
                                 "Used by the preview, the run and the check; empty: the default one.");
  templateNote->setStyleSheet("color: gray;");
  FocusOrder({Edit1, Button7, Button10, Memo9, BatchTemplate, ChooseTemplate, DefaultTemplate, Button16, Button17});
}

void TForm1::BuildHelpAndAboutPages() {
  RichEdit1 = Make<QTextEdit>(TabSheet6, "RichEdit1", 0, 0, 658, 513);
  RichEdit1->setReadOnly(true);
  RichEdit1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The sample list's columns line up only in a font of fixed pitch that the system has.
  RichEdit1->document()->setDefaultStyleSheet("pre { font-family: '" + FixedPitchFamily() + "'; }");
  RichEdit1->setHtml(QString::fromUtf8(kHelpGuideHtml));

  Panel6 = Make<QWidget>(TabSheet3, "Panel6", 0, 0, 257, 513);
  Memo6 = MakeMemo(Panel6, "Memo6", 8, 24, 243, 289, true);
  Memo6->setFrameStyle(QFrame::NoFrame);
  Memo6->setStyleSheet("background: palette(button); color: black;");
  MakeBold(Memo6);
  Memo6->setPlainText(QString::fromUtf8(kAboutText));
  Memo5 = MakeMemo(TabSheet3, "Memo5", 257, 0, 401, 513, true);
  Memo5->setStyleSheet("background: palette(button);");
  Memo5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo5->setPlainText(QString::fromUtf8(kLicenceText));
}

void TForm1::BuildOutputsPage() {
  TabSheet8 = AddPage(PageControl1, "TabSheet8", "Outputs");
  Outputs = new OutputsPage(
      dialogs_,
      [this](const RunChoices& choices) { SaveRunChoices(choices); },
      TabSheet8);
  Outputs->setGeometry(0, 0, 658, 513);
}

TForm1::TForm1(Dialogs& dialogs, std::filesystem::path programFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      programFolder_(std::move(programFolder)) {
  setObjectName("Form1");
  setWindowTitle("Lexmora v.1.5 alpha");
  setFixedSize(kWindowSize);
  move(259, 56);

  // The pages keep the layout's size; the window around them shrinks only to fit a
  // small screen, and then each page scrolls below the tab bar.
  PageControl1 = Make<QTabWidget>(this, "PageControl1", 0, 0, kWindowSize.width(), kWindowSize.height());
  TabSheet1 = AddPage(PageControl1, "TabSheet1", "Source");
  TabSheet5 = AddPage(PageControl1, "TabSheet5", "Tagged corpus as lists");
  TabSheet7 = AddPage(PageControl1, "TabSheet7", "Options, Tagset and Corpuscreating");
  TabSheet4 = AddPage(PageControl1, "TabSheet4", "Controls");
  TabSheet6 = AddPage(PageControl1, "TabSheet6", "Help");
  TabSheet3 = AddPage(PageControl1, "TabSheet3", "About");
  PageControl1->setTabVisible(kListsPage, false);

  BuildSourcePage();
  BuildListsPage();
  BuildOptionsPage();
  BuildControlsPage();
  BuildHelpAndAboutPages();
  BuildOutputsPage();
  Statistics = new StatisticsPage(
      dialogs_,
      [this] { return StatsTable{table_.Rows(), {CheckBox2->isChecked(), CheckBox4->isChecked(), CheckBox5->isChecked()}}; },
      [this] { return busy_ != Command::kNone; });
  Statistics->setObjectName("Statistics");
  PageControl1->addTab(Statistics, "Statistics");
  ShowTable();
  ConnectHandlers();
  // Enter and Return press the focused button, as on Windows; the message boxes are
  // windows of their own and keep their own default buttons.
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(true);

  DirectoryListBox1->SetDirectory(QDir::currentPath());
  filelist->SetDirectory(DirectoryListBox1->Directory());
  DriveComboBox1->ShowDriveOf(DirectoryListBox1->Directory());
  PageControl1->setCurrentIndex(kSourcePage);
  FormCreate();
}

void TForm1::FitInto(const QRect& available, const QMargins& frame) {
  const QSize room = available.size().shrunkBy(frame);
  setFixedSize(std::clamp(room.width(), 1, kWindowSize.width()), std::clamp(room.height(), 1, kWindowSize.height()));
  PageControl1->resize(size());
  PlaceFrameInside(*this, available, frame);
}

// Placed when first shown, on the screen it opens on, as large as that screen is then
// (QT_SCALE_FACTOR included).
void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_) return;
  placed_ = true;
  FitIntoScreen();
}

// The window manager frames the window only after it is shown (its frame is known by
// the first paint), and the frame may push the window past the screen's edge: placed
// again once the frame is known. Moves by the user change no frame and are left as they
// are.
bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (placed_ && (event->type() == QEvent::Paint || event->type() == QEvent::Move)) {
    const QWindow* window = windowHandle();
    if (window != nullptr && window->frameMargins() != fittedFrame_) FitIntoScreen();
  }
  return handled;
}

void TForm1::FitIntoScreen() {
  const QWindow* window = windowHandle();
  fittedFrame_ = window != nullptr ? window->frameMargins() : QMargins();
  FitInto(screen()->availableGeometry(), fittedFrame_);
}

}  // namespace lexmora
