/*
 * Counts the tokens in a folder of tagged lists on a worker thread and shows the result in three
 * tables, which can be copied or saved. Opening a folder or choosing another kind of entry starts
 * a count; the worker sends its progress and its end to the page's thread, each with the number of
 * its count, so that messages of an older count are dropped. The finished counts stay in shown_,
 * and the text and frequency tables read their cells from there on demand. Whenever shown_
 * changes, the tables therefore have to be filled anew or emptied before they are drawn again.
 */
#include "statistics_page.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/error.h"
#include "platform/file_handle.h"
#include "qt_text.h"

namespace lexmora {
namespace {

// The share of its column's largest count a cell's bar shows, 0 to 1; none where the
// role gives nothing.
constexpr int kBarRole = Qt::UserRole + 1;

// "0.0370": types per token, or "" when no token was counted.
std::string RatioText(const StatsSection& section) {
  const std::optional<double> ratio = section.Ratio();
  if (!ratio) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", *ratio);
  return text;
}

// Tokens, not tags: two missing tags with 3 and 5 tokens give 8.
std::uint64_t NotInTableTokens(const StatsSection& section) {
  std::uint64_t tokens = 0;
  for (const auto& [tag, counts] : section.notInTable) tokens += counts.tokens;
  return tokens;
}

// What the entries of a frequency list are called.
std::string EntryHeader(const std::string& of) {
  // "lemma+tag" ends in the last case and is headed "Lemma" too, since its tag has a column of its
  // own.
  return of == "token" ? "Token" : of == "lemma" ? "Lemma" : of == "lemma_POS" ? "lemma_POS" : "Lemma";
}

}  // namespace

// A table whose cells are made when shown, so that a frequency list of many thousand
// entries costs nothing until it is scrolled to.
class StatsTableModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // What a table shows. The functions are given rows of the content as it was handed over, not
  // rows as sorted on screen; the model translates before it calls them. numeric needs an entry
  // for every header, because it is read with at(), which throws beyond its end. Any of the
  // functions may be left empty, and whatever they refer to has to live until the next Show.
  struct Content {
    std::vector<std::string> headers;
    std::vector<bool> numeric;  // a column of numbers: right-aligned
    int rows = 0;
    std::function<std::string(int row, int column)> cell;
    std::function<double(int row, int column)> bar;  // < 0: none
    std::function<bool(int row)> marked;             // a tag the table lacks
  };

  // Puts new content in place of the old; an empty Content clears the table. The rows are put in
  // order inside the reset, so a view never pairs the new rows with the old order, and the column
  // the user last sorted by applies to the new content as well.
  void Show(Content content) {
    beginResetModel();
    content_ = std::move(content);
    Order();
    endResetModel();
  }
  // The cell as shown, in the order the user sorted the rows by.
  std::string Cell(int row, int column) const { return content_.cell ? content_.cell(Source(row), column) : ""; }

  // By a column's text, or its number in a column of numbers (a number before an empty
  // cell); stable, so that equal rows keep their order. A column below 0: the order given.
  void sort(int column, Qt::SortOrder order) override {
    // The column and direction are kept in the model, so that the next Show can sort its content
    // the same way.
    emit layoutAboutToBeChanged();
    sortColumn_ = column;
    sortOrder_ = order;
    Order();
    emit layoutChanged();
  }
  const std::vector<std::string>& Headers() const { return content_.headers; }

  // A cell has no rows or columns beneath it, hence 0 for a valid parent: the model is a flat
  // table.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : content_.rows; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(content_.headers.size());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    return FromUtf8(content_.headers.at(static_cast<std::size_t>(section)));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= content_.rows) return {};
    const bool numeric = content_.numeric.at(static_cast<std::size_t>(index.column()));
    // Asked with the content's row, so the mark stays with its entry when the rows are sorted.
    const bool marked = content_.marked && content_.marked(Source(index.row()));
    switch (role) {
      case Qt::DisplayRole:
        return FromUtf8(Cell(index.row(), index.column()));
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
      case Qt::DecorationRole:
        if (marked && index.column() == 0) return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return {};
      case Qt::ToolTipRole:
        if (marked) return "Not in the tag table: the recombination writes nothing for its tokens.";
        if (!numeric) return FromUtf8(Cell(index.row(), index.column()));  // a long name whole
        return {};
      case kBarRole: {
        const double share = content_.bar ? content_.bar(Source(index.row()), index.column()) : -1;
        // A negative share becomes an invalid value, by which BarDelegate knows that the cell is
        // to be painted the usual way.
        return share < 0 ? QVariant() : QVariant(share);
      }
      default:
        return {};
    }
  }

 private:
  // From a row on screen to the row of the content: with order_ {2, 0, 1}, the first row shown is
  // the content's row 2. An empty order_ means that both are the same.
  int Source(int row) const { return order_.empty() ? row : order_[static_cast<std::size_t>(row)]; }

  // Works out order_ from the sort column and direction. Each row's key is made once before the
  // sorting, since making a cell's text anew for every comparison would be slow in a long list.
  // Texts are compared byte by byte, so capitals come before small letters and, in UTF-8, umlauts
  // after "z".
  void Order() {
    order_.clear();
    // Without a column to sort by, or with one this content does not have, order_ stays empty and
    // the rows appear as given.
    if (sortColumn_ < 0 || sortColumn_ >= static_cast<int>(content_.headers.size()) || !content_.cell) return;
    order_.resize(static_cast<std::size_t>(content_.rows));
    for (int row = 0; row < content_.rows; ++row) order_[static_cast<std::size_t>(row)] = row;
    const bool numeric = content_.numeric.at(static_cast<std::size_t>(sortColumn_));
    std::vector<std::string> texts;
    std::vector<double> numbers;
    for (int row = 0; row < content_.rows; ++row) {
      std::string text = content_.cell(row, sortColumn_);
      if (numeric) {
        // strtod stops at the first character that is not part of a number, so "12.50 %" sorts as
        // 12.5. An empty cell gets a value below any count or ratio.
        numbers.push_back(text.empty() ? -1e300 : std::strtod(text.c_str(), nullptr));
      } else {
        texts.push_back(std::move(text));
      }
    }
    const bool up = sortOrder_ == Qt::AscendingOrder;
    // order_ holds rows of the content, and the keys were stored by those same rows, so a and b
    // index them directly. Descending order has a comparison of its own instead of a reversed
    // result, which would also turn round the rows that are equal.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
      const auto i = static_cast<std::size_t>(a), j = static_cast<std::size_t>(b);
      if (numeric) return up ? numbers[i] < numbers[j] : numbers[i] > numbers[j];
      return up ? texts[i] < texts[j] : texts[i] > texts[j];
    });
  }

  Content content_;
  std::vector<int> order_;  // the shown rows' rows of the content; empty: as given
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

namespace {

// A count drawn over a bar of its share: the style's own cell (its background and the
// selection) first, then the bar in the palette's highlight, faint enough that the
// number reads on it in a light or a dark theme, then the number.
class BarDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QVariant share = index.data(kBarRole);
    if (!share.isValid()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    // The text is taken out before the style draws the cell; otherwise the number would be drawn
    // twice, the first time under the bar.
    cell.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const QRect area = option.rect.adjusted(2, 3, -2, -3);
    // Clamped so that the bar cannot leave its cell, and rounded to the nearest pixel: a share of
    // 0.25 in 150 pixels is 37.5 and gives 38.
    const int width = static_cast<int>(std::clamp(share.toDouble(), 0.0, 1.0) * area.width() + 0.5);
    painter->save();
    // On a selected row the highlight is the background: the bar takes the ink drawn on it.
    const bool selected = option.state & QStyle::State_Selected;
    QColor bar = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
    bar.setAlpha(selected ? 70 : 80);
    if (width > 0) painter->fillRect(QRect(area.left(), area.top(), width, area.height()), bar);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, text);
    painter->restore();
  }
};

// Sets up a table the way all three of the page need it. The delegate serves every column, but
// draws a bar only where the model gives a share. It belongs to the view and goes with it.
QTableView* MakeTable(QWidget* parent, const char* name, QAbstractItemModel* model) {
  auto* view = new QTableView(parent);
  view->setObjectName(name);
  view->setModel(model);
  view->setItemDelegate(new BarDelegate(view));
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setWordWrap(false);
  view->setTextElideMode(Qt::ElideMiddle);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setHighlightSections(false);
  return view;
}

// Rows sorted by a click on a column's heading; at first as given.
void Sortable(QTableView* view) {
  // This has to come before sorting is switched on: setSortingEnabled sorts at once by the column
  // the indicator stands on, and -1 is what keeps the order given.
  view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  view->horizontalHeader()->setSortIndicatorShown(true);
  view->setSortingEnabled(true);
}

// Column widths: one column takes what the others leave; each of the others is as wide as
// its heading or `digits` digits, whichever is wider (a column of bars is given room).
void SizeColumns(QTableView* view, int stretched, const std::vector<int>& digits) {
  // The columns are those of the model's present content, so this has to run after Show.
  QHeaderView* header = view->horizontalHeader();
  const QFontMetrics metrics = view->fontMetrics();
  for (int column = 0; column < header->count(); ++column) {
    if (column == stretched) {
      header->setSectionResizeMode(column, QHeaderView::Stretch);
      continue;
    }
    header->setSectionResizeMode(column, QHeaderView::Interactive);
    // A column beyond the end of digits gets room for six. The entry of the stretched column is
    // never read, so callers pass 0 there.
    const int wanted = static_cast<std::size_t>(column) < digits.size() ? digits[static_cast<std::size_t>(column)] : 6;
    const QString heading = view->model()->headerData(column, Qt::Horizontal).toString();
    const int width = std::max(metrics.horizontalAdvance(QString(wanted, '0')) + 14,
                               QFontMetrics(header->font()).horizontalAdvance(heading) + 18);
    header->resizeSection(column, width);
  }
}

// The cells of a table model, header first.
std::vector<std::vector<std::string>> CellsOf(const StatsTableModel& model) {
  std::vector<std::vector<std::string>> cells = {model.Headers()};
  for (int row = 0; row < model.rowCount(); ++row) {
    std::vector<std::string> line;
    for (int column = 0; column < model.columnCount(); ++column) line.push_back(model.Cell(row, column));
    cells.push_back(std::move(line));
  }
  return cells;
}

}  // namespace

// What a count ended with: the counts, or the error that ended it, or nothing when it was
// abandoned.
struct StatisticsPage::Outcome {
  std::optional<CorpusStats> stats;
  std::size_t gone = 0;  // lists of the run that are no longer there
  // Empty when the count did not fail; CountEnded looks at this first.
  std::string error;
};

// Builds the three tabs and their tables, and connects the signals last, so that filling and
// setting the boxes here calls no handler. windowBusy may be empty, which counts as not busy; an
// empty table function makes the count run with a default StatsTable.
StatisticsPage::StatisticsPage(Dialogs& dialogs, std::function<StatsTable()> table, std::function<bool()> windowBusy,
                               QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), table_(std::move(table)), windowBusy_(std::move(windowBusy)) {
  setObjectName("StatisticsPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);

  auto* top = new QHBoxLayout;
  OpenButton = new QPushButton("Open list folder...", this);
  OpenButton->setObjectName("OpenButton");
  FolderLabel = new QLabel("No lists opened yet: run the tagger, or open a folder of tagged lists.", this);
  FolderLabel->setObjectName("FolderLabel");
  FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FolderLabel->setMinimumWidth(100);
  // With its own width ignored, a long path is cut off at the label's edge instead of widening the
  // window.
  FolderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  top->addWidget(OpenButton);
  top->addWidget(FolderLabel, 1);
  layout->addLayout(top);

  auto* status = new QHBoxLayout;
  TotalsLabel = new QLabel(this);
  TotalsLabel->setObjectName("TotalsLabel");
  TotalsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  TotalsLabel->setWordWrap(true);
  Progress = new QProgressBar(this);
  Progress->setObjectName("Progress");
  Progress->setMaximumWidth(160);
  Progress->hide();
  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->hide();
  status->addWidget(TotalsLabel, 1);
  status->addWidget(StatusLabel);
  status->addWidget(Progress);
  layout->addLayout(status);

  tagsModel_ = new StatsTableModel(this);
  frequencyModel_ = new StatsTableModel(this);
  textsModel_ = new StatsTableModel(this);
  Views = new QTabWidget(this);
  Views->setObjectName("Views");

  auto* tagsPage = new QWidget;
  auto* tagsLayout = new QVBoxLayout(tagsPage);
  tagsLayout->setContentsMargins(4, 4, 4, 4);
  TagsView = MakeTable(tagsPage, "TagsView", tagsModel_);
  Sortable(TagsView);
  MissingTagsLabel = new QLabel(tagsPage);
  MissingTagsLabel->setObjectName("MissingTagsLabel");
  MissingTagsLabel->setWordWrap(true);
  MissingTagsLabel->hide();
  tagsLayout->addWidget(TagsView, 1);
  tagsLayout->addWidget(MissingTagsLabel);
  Views->addTab(tagsPage, "Tokens per tag");

  auto* frequencyPage = new QWidget;
  auto* frequencyLayout = new QVBoxLayout(frequencyPage);
  frequencyLayout->setContentsMargins(4, 4, 4, 4);
  auto* filters = new QHBoxLayout;
  FrequencyKind = new QComboBox(frequencyPage);
  FrequencyKind->setObjectName("FrequencyKind");
  for (const char* kind : kFrequencyKinds) FrequencyKind->addItem(kind);
  FrequencyKind->setCurrentIndex(1);  // lemma: what the texts are made of
  TagFilter = new QComboBox(frequencyPage);
  TagFilter->setObjectName("TagFilter");
  TagFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  TagFilter->addItem("All tags");
  Search = new QLineEdit(frequencyPage);
  Search->setObjectName("Search");
  Search->setPlaceholderText("Search");
  Search->setClearButtonEnabled(true);
  filters->addWidget(new QLabel("Count:", frequencyPage));
  filters->addWidget(FrequencyKind);
  filters->addWidget(new QLabel("Tag:", frequencyPage));
  filters->addWidget(TagFilter);
  filters->addWidget(Search, 1);
  // Its headings do not sort: the rank in the first column is the row's number in the order the
  // counts give.
  FrequencyView = MakeTable(frequencyPage, "FrequencyView", frequencyModel_);
  frequencyLayout->addLayout(filters);
  frequencyLayout->addWidget(FrequencyView, 1);
  Views->addTab(frequencyPage, "Frequency list");

  auto* textsPage = new QWidget;
  auto* textsLayout = new QVBoxLayout(textsPage);
  textsLayout->setContentsMargins(4, 4, 4, 4);
  TextsView = MakeTable(textsPage, "TextsView", textsModel_);
  Sortable(TextsView);
  textsLayout->addWidget(TextsView, 1);
  Views->addTab(textsPage, "Texts");
  layout->addWidget(Views, 1);

  auto* buttons = new QHBoxLayout;
  CopyButton = new QPushButton("Copy table", this);
  CopyButton->setObjectName("CopyButton");
  SaveTsvButton = new QPushButton("Save as TSV...", this);
  SaveTsvButton->setObjectName("SaveTsvButton");
  SaveCsvButton = new QPushButton("Save as CSV...", this);
  SaveCsvButton->setObjectName("SaveCsvButton");
  buttons->addStretch(1);
  buttons->addWidget(CopyButton);
  buttons->addWidget(SaveTsvButton);
  buttons->addWidget(SaveCsvButton);
  layout->addLayout(buttons);
  EnableButtons();

  // Wraps a button's handler so that a click does nothing while the window is busy. The question
  // is asked at the click, not here.
  const auto unlessBusy = [this](std::function<void()> handler) {
    return [this, handler = std::move(handler)] {
      if (!windowBusy_ || !windowBusy_()) handler();
    };
  };
  connect(OpenButton, &QPushButton::clicked, this, unlessBusy([this] { OpenButtonClick(); }));
  connect(CopyButton, &QPushButton::clicked, this, unlessBusy([this] { CopyButtonClick(); }));
  connect(SaveTsvButton, &QPushButton::clicked, this, unlessBusy([this] { SaveButtonClick(TextFormat::kTsv); }));
  connect(SaveCsvButton, &QPushButton::clicked, this, unlessBusy([this] { SaveButtonClick(TextFormat::kCsv); }));
  // Another kind of entry needs a new count, since a count is made for one kind. The tag and the
  // search only choose among entries already counted, so they go no further than the filter.
  connect(FrequencyKind, &QComboBox::currentIndexChanged, this, [this] { Recount(); });
  connect(TagFilter, &QComboBox::currentIndexChanged, this, [this] { ApplyFrequencyFilter(); });
  connect(Search, &QLineEdit::textChanged, this, [this] { ApplyFrequencyFilter(); });
}

StatisticsPage::~StatisticsPage() {
  // The worker uses this page, so it has to have ended before any part of the page goes.
  AbandonCount();
  // The tables' cells are made from the counts, which go before the views do.
  for (StatsTableModel* model : {tagsModel_, frequencyModel_, textsModel_}) model->Show({});
}

// Ends a running count and waits for its thread; without one it does nothing. The worker looks at
// the flag when it reports progress and again when it has finished, so the caller may wait here
// for a while. Messages already queued are not taken back: StartCount's new number makes them
// stale. It has to run before worker_ is given another thread, because assigning to a std::thread
// that is still joinable ends the program.
void StatisticsPage::AbandonCount() {
  if (abandon_) abandon_->store(true);
  if (worker_.joinable()) worker_.join();
  abandon_.reset();
}

void StatisticsPage::OpenLists(const std::string& listFolder) {
  folder_ = listFolder;
  FolderLabel->setText(FromUtf8(listFolder));
  FolderLabel->setToolTip(FromUtf8(listFolder));
  StartCount();
}

void StatisticsPage::Recount() {
  // Before a folder is open there is nothing to count, and the choice is simply read at the next
  // start.
  if (!folder_.empty()) StartCount();
}

void StatisticsPage::OpenButtonClick() {
  const std::optional<std::string> folder = dialogs_.ChooseFolder("Verzeichnis der getaggten Listen auswählen:");
  if (folder) OpenLists(*folder);
}

// Starts a count of folder_ in place of any that is running. Whatever the count needs from the
// widgets and from table_ is read here, on the page's thread, and handed to the worker as copies,
// since widgets may not be touched from another thread.
void StatisticsPage::StartCount() {
  AbandonCount();
  const int generation = ++generation_;
  // Shared with the worker, which keeps its own hold on the flag: the page can let go of it
  // without taking it from under the thread.
  auto abandon = std::make_shared<std::atomic<bool>>(false);
  abandon_ = abandon;
  counting_ = true;
  StatusLabel->setText("Counting...");
  StatusLabel->show();
  Progress->setRange(0, 0);  // busy until the lists are known
  Progress->show();

  CorpusStatsRequest request;
  StatsTable table = table_ ? table_() : StatsTable{};
  request.rows = std::move(table.rows);
  request.options = table.options;
  // The entries of the box are the kFrequencyKinds themselves, so the text shown is also the value
  // the count takes.
  request.frequencyOf = ToUtf8(FrequencyKind->currentText());
  request.countTypes = true;
  request.frequencyList = true;
  request.top = 0;
  request.byText = true;
  request.textFrequencies = false;
  request.entriesByTag = true;
  const std::filesystem::path folder = PathFromUtf8(folder_);
  // The page outlives the thread (it waits for it), so the thread may name it; what it
  // sends is queued to the page's thread, and dropped with the page.
  worker_ = std::thread([this, generation, abandon, folder, request = std::move(request)]() mutable {
    // Shared because it travels in a queued call: the result has to outlive this thread's function
    // until the page takes it.
    auto outcome = std::make_shared<Outcome>();
    try {
      request.lists = ListsOfListFolder(folder, &outcome->gone);
      // No percentage equals 101, so the first report is always sent. After that only a changed
      // percentage is: of 1000 lists, the reports for 10 to 19 done all come to 1 percent and send
      // one message, which keeps the page's queue short.
      std::size_t shownPercent = 101;
      outcome->stats = CountCorpus(request, [&](std::size_t done, std::size_t total) {
        const std::size_t percent = total == 0 ? 100 : done * 100 / total;
        if (percent != shownPercent) {
          shownPercent = percent;
          QMetaObject::invokeMethod(this, [this, generation, done, total] { ShowProgress(generation, done, total); },
                                    Qt::QueuedConnection);
        }
        // False tells CountCorpus that the count has been abandoned.
        return !abandon->load();
      });
    } catch (const std::exception& error) {
      // An exception that left the thread's function would end the program, so its text goes to
      // the page as the result.
      outcome->error = error.what();
    }
    // Nobody waits for an abandoned result. Should the flag be set just after this test,
    // CountEnded still drops the message by its number.
    if (abandon->load()) return;
    QMetaObject::invokeMethod(this, [this, generation, outcome] { CountEnded(generation, outcome); }, Qt::QueuedConnection);
  });
}

void StatisticsPage::ShowProgress(int generation, std::size_t done, std::size_t total) {
  // A message may have been queued before its count was replaced or ended; it must not touch the
  // display of the present one.
  if (generation != generation_ || !counting_) return;
  // The first report with lists to count turns the bar from its busy look, the range 0 to 0, into
  // a real one.
  Progress->setRange(0, static_cast<int>(std::min<std::size_t>(total, 1'000'000)));
  Progress->setValue(static_cast<int>(std::min(done, total)));
  StatusLabel->setText(QString("Counting %1 of %2 lists").arg(done).arg(total));
}

void StatisticsPage::CountEnded(int generation, const std::shared_ptr<Outcome>& outcome) {
  if (generation != generation_) return;  // a newer count is under way
  // Sending this message was the worker's last step, so the wait is short. The join is still
  // needed, since a thread has to be joined before it is replaced or destroyed.
  if (worker_.joinable()) worker_.join();
  abandon_.reset();
  counting_ = false;
  Progress->hide();
  StatusLabel->hide();
  if (!outcome->error.empty()) {
    shown_.reset();
    // With shown_ empty this clears the page, the totals line too, so the message can only be
    // written there afterwards.
    ShowCounts();
    TotalsLabel->setText(FromUtf8(WithFullStop(outcome->error)));
    // No box inside a command of the window's: the page says it.
    if (!windowBusy_ || !windowBusy_()) dialogs_.ShowError(WithFullStop(outcome->error));
    return;
  }
  // The old counts go here, and the tables still refer to them until ShowCounts has filled them
  // anew. Nothing that lets the views draw may come between the two.
  shown_ = std::move(outcome->stats);
  gone_ = outcome->gone;
  ShowCounts();
}

void StatisticsPage::CommandRunning(bool running) {
  commandRunning_ = running;
  EnableButtons();
}

// Copying and saving need counts as well as an idle window, so this has to run whenever either
// changes. Opening a folder needs only the idle window.
void StatisticsPage::EnableButtons() {
  OpenButton->setEnabled(!commandRunning_);
  for (QPushButton* button : {CopyButton, SaveTsvButton, SaveCsvButton}) {
    button->setEnabled(!commandRunning_ && shown_.has_value());
  }
}

// Brings the whole page in line with shown_: totals, the three tables, the note on missing tags
// and the tag filter. Without counts it clears them, though the tag filter keeps its entries.
void StatisticsPage::ShowCounts() {
  EnableButtons();
  if (!shown_) {
    TotalsLabel->clear();
    MissingTagsLabel->hide();
    tagsModel_->Show({});
    frequencyModel_->Show({});
    textsModel_->Show({});
    // These point into counts that are gone, so none may be left behind.
    frequencyRows_.clear();
    return;
  }
  const CorpusStats& stats = *shown_;
  const StatsSection& all = stats.all;
  const std::string of = stats.frequencyOf;
  const std::string ratio = RatioText(all);
  std::string totals = "Texts: " + std::to_string(stats.lists) + "    Tokens: " +
                       std::to_string(all.stats.total.tokens) + "    Types (" + of + "): " + std::to_string(all.types) +
                       "    Hapax: " + std::to_string(all.hapax) + "    Type/token ratio: " + (ratio.empty() ? "none" : ratio);
  // A run that deleted its lists after recombining them leaves only its manifest.
  if (gone_ > 0) {
    totals += "\n" + std::to_string(gone_) + (gone_ == 1 ? " list" : " lists") +
              " of the run no longer there (deleted after the run?), not counted";
  }
  TotalsLabel->setText(FromUtf8(totals));

  // Tokens per tag, the tags the table lacks marked.
  struct TagLine {
    std::string tag;
    TagCounts counts;
    bool missing;
  };
  // A list of their own, so that the cells can find a tag by its row number. The table's functions
  // share it, and it lives as long as they do.
  auto tags = std::make_shared<std::vector<TagLine>>();
  std::uint64_t largest = 0;
  for (const auto& [tag, counts] : all.stats.byTag) {
    tags->push_back({tag, counts, all.notInTable.contains(tag)});
    // The bars are measured against the most frequent tag, not against the total: with 200 tokens
    // for that tag, one with 50 fills a quarter of its cell.
    largest = std::max(largest, counts.tokens);
  }
  const std::uint64_t total = all.stats.total.tokens;
  StatsTableModel::Content tagContent;
  tagContent.headers = {"Tag", "Tokens", "Share", "Unknown lemmas", "In the table"};
  tagContent.numeric = {false, true, true, true, false};
  tagContent.rows = static_cast<int>(tags->size());
  tagContent.cell = [tags, total](int row, int column) -> std::string {
    const TagLine& line = (*tags)[static_cast<std::size_t>(row)];
    switch (column) {
      case 0: return line.tag.empty() ? "(no tag)" : line.tag;
      case 1: return std::to_string(line.counts.tokens);
      case 2: {
        char text[32];
        // 25 of 200 tokens give "12.50 %". Without any tokens the share is 0.00 %, which avoids
        // dividing by zero.
        std::snprintf(text, sizeof text, "%.2f %%", total == 0 ? 0.0 : 100.0 * line.counts.tokens / total);
        return text;
      }
      case 3: return std::to_string(line.counts.unknownLemmas);
      default: return line.missing ? "no: left out of the texts" : "yes";
    }
  };
  tagContent.bar = [tags, largest](int row, int column) {
    if (column != 1 || largest == 0) return -1.0;
    return static_cast<double>((*tags)[static_cast<std::size_t>(row)].counts.tokens) / static_cast<double>(largest);
  };
  tagContent.marked = [tags](int row) { return (*tags)[static_cast<std::size_t>(row)].missing; };
  tagsModel_->Show(std::move(tagContent));
  SizeColumns(TagsView, 1, {11, 0, 8, 7, 22});
  if (all.notInTable.empty()) {
    MissingTagsLabel->hide();
  } else {
    MissingTagsLabel->setText(FromUtf8(std::to_string(all.notInTable.size()) +
                                       (all.notInTable.size() == 1 ? " tag is" : " tags are") +
                                       " not in the tag table (marked): the recombination writes nothing for their " +
                                       std::to_string(NotInTableTokens(all)) +
                                       " tokens, so they are left out of the texts."));
    MissingTagsLabel->show();
  }

  // The texts.
  const CorpusStats* shown = &*shown_;
  std::uint64_t longest = 0;
  for (const StatsSection& text : stats.texts) longest = std::max(longest, text.stats.total.tokens);
  StatsTableModel::Content textContent;
  textContent.headers = {"Text", "Tokens", "Types", "Hapax", "Type/token", "Unknown lemmas", "Not in table"};
  textContent.numeric = {false, true, true, true, true, true, true};
  textContent.rows = static_cast<int>(stats.texts.size());
  // shown points at the value inside shown_, not at a copy, so this table may only be read while
  // those counts are there. After a failed count and in the destructor it is emptied for that
  // reason.
  textContent.cell = [shown](int row, int column) -> std::string {
    const StatsSection& text = shown->texts[static_cast<std::size_t>(row)];
    switch (column) {
      case 0: return text.list;
      case 1: return std::to_string(text.stats.total.tokens);
      case 2: return std::to_string(text.types);
      case 3: return std::to_string(text.hapax);
      case 4: return RatioText(text);
      case 5: return std::to_string(text.stats.total.unknownLemmas);
      default: return std::to_string(NotInTableTokens(text));
    }
  };
  textContent.bar = [shown, longest](int row, int column) {
    if (column != 1 || longest == 0) return -1.0;
    return static_cast<double>(shown->texts[static_cast<std::size_t>(row)].stats.total.tokens) /
           static_cast<double>(longest);
  };
  // A text is marked as soon as one of its tags is missing from the table; the last column says
  // how many tokens that concerns.
  textContent.marked = [shown](int row) { return !shown->texts[static_cast<std::size_t>(row)].notInTable.empty(); };
  textsModel_->Show(std::move(textContent));
  SizeColumns(TextsView, 0, {0, 18, 6, 6, 6, 6, 6});

  // In this order, because the filter below reads the tag chosen in the box.
  FillTagFilter();
  ApplyFrequencyFilter();
}

// The tags the frequency list can be narrowed to: every tag counted, the one chosen kept
// where it is still there.
void StatisticsPage::FillTagFilter() {
  // Entry 0 is "All tags", which is remembered as no choice at all.
  const QString chosen = TagFilter->currentIndex() > 0 ? TagFilter->currentText() : QString();
  // Clearing and refilling the box changes its current entry; with the signals let through, each
  // change would filter the frequency list in the middle of the refill.
  const QSignalBlocker quiet(TagFilter);
  TagFilter->clear();
  TagFilter->addItem("All tags");
  if (shown_) {
    for (const auto& [tag, counts] : shown_->all.stats.byTag) {
      // Tokens without a tag have a row in the tag table, but cannot be chosen here.
      if (!tag.empty()) TagFilter->addItem(FromUtf8(tag));
    }
  }
  const int again = chosen.isEmpty() ? 0 : TagFilter->findText(chosen, Qt::MatchExactly);
  // findText gives -1 for a tag the new counts no longer have; the choice then falls back to "All
  // tags".
  TagFilter->setCurrentIndex(std::max(again, 0));
}

// Fills the frequency table with the entries that pass both the chosen tag and the search. No
// counting is done: frequencyRows_ collects pointers to the matching entries in shown_, in their
// order there, and the cells are made from these when shown.
void StatisticsPage::ApplyFrequencyFilter() {
  frequencyRows_.clear();
  if (!shown_) {
    frequencyModel_->Show({});
    return;
  }
  const StatsSection& all = shown_->all;
  const std::string of = shown_->frequencyOf;
  const bool byTag = TagFilter->currentIndex() > 0;
  const std::string tag = byTag ? ToUtf8(TagFilter->currentText()) : "";
  const QString search = Search->text().trimmed();
  const std::string searchUtf8 = ToUtf8(search);
  const bool lemmaPos = of == "lemma_POS";
  // lemma_POS shows lemma_tag whichever way it was found.
  const auto shownText = [lemmaPos](const FrequencyEntry& entry, bool fromTagged) {
    // With "Haus" and "NN" as an entry's text and tag, the list of one tag shows "Haus_NN". An
    // entry of the unfiltered list shows its text unchanged.
    return lemmaPos && fromTagged ? entry.text + "_" + entry.tag : entry.text;
  };
  const auto matches = [&](const std::string& text) {
    // The plain byte search comes first because it is cheap and settles every hit of the same
    // case. Only the rest is converted and compared without regard to case, so "haus" finds "Haus"
    // as well.
    if (searchUtf8.empty()) return true;
    if (text.find(searchUtf8) != std::string::npos) return true;  // most searches, without a QString
    return FromUtf8(text).contains(search, Qt::CaseInsensitive);
  };
  // Narrowing to a tag needs the list whose entries are kept apart by tag; without a tag the
  // combined list serves.
  const std::vector<FrequencyEntry>& entries = byTag ? all.entriesWithTag : all.frequencies;
  for (const FrequencyEntry& entry : entries) {
    if (byTag && entry.tag != tag) continue;
    if (!matches(shownText(entry, byTag))) continue;
    frequencyRows_.push_back(&entry);
  }
  const bool tagColumn = of == "lemma+tag";
  std::uint64_t largest = 0;
  // The largest among the rows left, so the longest bar fills its cell however narrow the filter
  // is.
  for (const FrequencyEntry* entry : frequencyRows_) largest = std::max(largest, entry->count);
  StatsTableModel::Content content;
  content.headers = {"Rank", EntryHeader(of)};
  content.numeric = {true, false};
  if (tagColumn) {
    content.headers.push_back("Tag");
    content.numeric.push_back(false);
  }
  content.headers.push_back("Count");
  content.numeric.push_back(true);
  content.rows = static_cast<int>(frequencyRows_.size());
  // Points at the member itself, so the cells follow whatever it holds: it may only be changed
  // together with a new Show.
  const std::vector<const FrequencyEntry*>* rows = &frequencyRows_;
  // The count stands last: column 3 behind rank, lemma and tag, otherwise column 2.
  const int countColumn = tagColumn ? 3 : 2;
  content.cell = [rows, tagColumn, byTag, shownText, countColumn](int row, int column) -> std::string {
    const FrequencyEntry& entry = *(*rows)[static_cast<std::size_t>(row)];
    // The position among the rows shown, from 1: a filter numbers its rows anew, and entries with
    // equal counts get different ranks.
    if (column == 0) return std::to_string(row + 1);
    if (column == 1) return shownText(entry, byTag);
    if (column == countColumn) return std::to_string(entry.count);
    return tagColumn ? entry.tag : "";
  };
  content.bar = [rows, largest, countColumn](int row, int column) {
    if (column != countColumn || largest == 0) return -1.0;
    return static_cast<double>((*rows)[static_cast<std::size_t>(row)]->count) / static_cast<double>(largest);
  };
  frequencyModel_->Show(std::move(content));
  SizeColumns(FrequencyView, 1, tagColumn ? std::vector<int>{6, 0, 8, 24} : std::vector<int>{6, 0, 24});
}

// The open tab is told by the page its view was made on; whatever is neither of the first two is
// the tag table.
std::vector<std::vector<std::string>> StatisticsPage::CurrentTableCells() const {
  const QWidget* current = Views->currentWidget();
  if (current == FrequencyView->parentWidget()) return CellsOf(*frequencyModel_);
  if (current == TextsView->parentWidget()) return CellsOf(*textsModel_);
  return CellsOf(*tagsModel_);
}

// Joins cells into lines, each closed by a line end, the last one too. The two formats differ in
// how they treat a separator inside a cell: TSV has no quoting here, so tabs and line breaks
// become spaces, while CSV keeps the text and puts the cell in quotes.
std::string StatisticsPage::TableText(const std::vector<std::vector<std::string>>& cells, TextFormat format) {
  std::string text;
  for (const std::vector<std::string>& row : cells) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += format == TextFormat::kTsv ? '\t' : ',';
      std::string cell = row[i];
      if (format == TextFormat::kTsv) {
        std::replace_if(cell.begin(), cell.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
        text += cell;
      } else if (cell.find_first_of(",\"\r\n") != std::string::npos) {
        text += '"';
        // A quote inside a quoted cell is doubled: a,"b" is written as "a,""b""".
        for (char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
      } else {
        text += cell;
      }
    }
    text += format == TextFormat::kTsv ? "\n" : "\r\n";  // CSV's own line end
  }
  return text;
}

void StatisticsPage::CopyButtonClick() {
  // Tab-separated, the form from which spreadsheet programs paste into separate cells.
  QApplication::clipboard()->setText(FromUtf8(TableText(CurrentTableCells(), TextFormat::kTsv)));
}

void StatisticsPage::SaveButtonClick(TextFormat format) {
  const bool tsv = format == TextFormat::kTsv;
  // Goes by the order in which the constructor adds the tabs, 0 being the tags; moving a tab means
  // changing this line as well.
  const std::string name = Views->currentIndex() == 1 ? "frequencies" : Views->currentIndex() == 2 ? "texts" : "tags";
  FileDialog dialog{tsv ? "Save as TSV" : "Save as CSV", name + (tsv ? ".tsv" : ".csv"),
                    tsv ? "Tab-separated values|*.tsv" : "Comma-separated values|*.csv", tsv ? "tsv" : "csv"};
  const std::optional<std::string> file = dialogs_.ChooseFileToSave(dialog);
  // No file was chosen, so nothing is written.
  if (!file) return;
  // UTF-8 with its mark: spreadsheet programs then read the umlauts right.
  const std::string bytes = "\xEF\xBB\xBF" + TableText(CurrentTableCells(), format);
  try {
    WriteFileAtomically(PathFromUtf8(*file), bytes);
  } catch (const Error& error) {
    dialogs_.ShowError(WithFullStop(error.what()));
  }
}

}  // namespace lexmora
