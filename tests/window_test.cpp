// The window driven as a user would, with boxes and dialogs answered from a script.
#include <QDialogButtonBox>
#include <QDir>
#include <QProcess>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include <QClipboard>
#include <QMessageBox>
#include <QProcess>
#include <QTableView>
#ifdef LEXMORA_COMPARE_CLI
#include <nlohmann/json.hpp>  // the command line's counts: a native build only
#endif
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextDocument>

#include "file_preview.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/process.h"
#include "platform/folders.h"
#include "tagging/paths.h"
#include "qt_dialogs.h"
#include "scripted_dialogs.h"
#include "outputs_page.h"
#include "statistics_page.h"
#include "tform1.h"

namespace fs = std::filesystem;
using lexmora::BoxAnswer;
using lexmora::TForm1;
using lexmora::test::ScriptedDialogs;

namespace {

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Does to the next message box what a user does, once it is open.
void WhenBoxOpens(const std::function<void(QMessageBox&)>& act, int triesLeft = 200) {
  QTimer::singleShot(10, qApp, [=] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      act(*box);
    } else if (triesLeft > 0) {
      WhenBoxOpens(act, triesLeft - 1);
    }
  });
}

QAbstractButton* ButtonOf(QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Does to the next file or folder dialog what a user does, once it is open.
void WhenFileDialogOpens(const std::function<void(QFileDialog&)>& act, int triesLeft = 200) {
  QTimer::singleShot(10, qApp, [=] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      act(*dialog);
    } else if (triesLeft > 0) {
      WhenFileDialogOpens(act, triesLeft - 1);
    }
  });
}

// Does to the next dialog or box what a user does, once it is open.
void WhenDialogOpens(const std::function<void(QDialog&)>& act, int triesLeft = 200) {
  QTimer::singleShot(10, qApp, [=] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      act(*dialog);
    } else if (triesLeft > 0) {
      WhenDialogOpens(act, triesLeft - 1);
    }
  });
}

// What of a dialog lies outside the available area of its screen: the dialog itself,
// or a button outside the dialog's own area.
QStringList OffScreen(QDialog& dialog) {
  QStringList outside;
  const QRect available = dialog.screen()->availableGeometry();
  if (!available.contains(dialog.frameGeometry())) {
    const QRect frame = dialog.frameGeometry();
    outside << QString("the dialog at %1,%2 %3x%4 on %5,%6 %7x%8")
                   .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                   .arg(available.x()).arg(available.y()).arg(available.width()).arg(available.height());
  }
  for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (button->isVisible() && !dialog.rect().contains(QRect(button->mapTo(&dialog, QPoint()), button->size()))) {
      outside << "button " + button->text();
    }
  }
  // Smaller than its layout's least size, a dialog cuts off its message and its buttons.
  if (const QLayout* layout = dialog.layout(); layout != nullptr) {
    const QSize least = layout->minimumSize();
    if (dialog.width() < least.width() || dialog.height() < least.height()) {
      outside << QString("the dialog %1x%2 around contents of %3x%4")
                     .arg(dialog.width()).arg(dialog.height()).arg(least.width()).arg(least.height());
    }
  }
  return outside;
}

// The scroll area that a page of the window scrolls in, on a screen too small for it: the
// one around the page nearest to it.
QScrollArea& PageScroller(TForm1& form, int page) {
  QWidget* widget = form.PageControl1->widget(page);
  auto* area = qobject_cast<QScrollArea*>(widget);
  for (QWidget* up = widget; area == nullptr && up != nullptr; up = up->parentWidget()) {
    area = qobject_cast<QScrollArea*>(up);
  }
  return *area;
}

void ForgetFileDialogState() { QSettings(QSettings::UserScope, "QtProject").remove("FileDialog"); }

// Shows a folder in an open file dialog and waits until its detail view lists `rows`
// entries with their types read (the dialog reads folders in the background).
QTreeView* ShowFolder(QFileDialog& dialog, const QString& folder, int rows) {
  dialog.setDirectory(folder);
  auto* view = dialog.findChild<QTreeView*>("treeView");
  if (view == nullptr) return nullptr;
  const bool listed = QTest::qWaitFor([&] {
    const QAbstractItemModel* model = view->model();
    if (model->rowCount(view->rootIndex()) != rows) return false;
    for (int row = 0; row < rows; ++row) {
      if (model->index(row, 2, view->rootIndex()).data().toString().isEmpty()) return false;
    }
    return true;
  });
  QTest::qWait(100);  // the columns follow the rows
  return listed ? view : nullptr;
}

// The width the widest entry of a column of the view needs, as the view measures it.
class ColumnMeasure : public QTreeView {
 public:
  static int Needed(const QTreeView& view, int column) { return (view.*&ColumnMeasure::sizeHintForColumn)(column); }
};
int ColumnWidthNeeded(const QTreeView& view, int column) { return ColumnMeasure::Needed(view, column); }

QStringList Names(const QTreeView& view) {
  QStringList names;
  for (int row = 0; row < view.model()->rowCount(view.rootIndex()); ++row) {
    names << view.model()->index(row, 0, view.rootIndex()).data().toString();
  }
  return names;
}

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(const QColor& colour) {
  auto linear = [](double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double Contrast(const QColor& one, const QColor& other) {
  const double a = Luminance(one);
  const double b = Luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The colour most pixels of the area have.
QColor Background(const QImage& image, const QRect& area) {
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  }
  return QColor(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                  return a.second < b.second;
                })->first);
}

// The text's colour: the pixel of the area that stands out most from its background.
QColor Ink(const QImage& image, const QRect& area) {
  const QColor background = Background(image, area);
  QColor ink = background;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel(image.pixel(x, y));
      if (Contrast(pixel, background) > Contrast(ink, background)) ink = pixel;
    }
  }
  return ink;
}

int RedPixels(const QImage& image) {
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel(image.pixel(x, y));
      if (pixel.red() > 150 && pixel.green() < 110 && pixel.blue() < 110) ++red;
    }
  }
  return red;
}

// Each command button's and context menu command's own state (a button in a disabled
// group counts as enabled when it would be in an enabled one), by name.
QMap<QString, bool> CommandStates(TForm1& form) {
  QMap<QString, bool> states;
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    states[button->objectName()] = button->isEnabledTo(button->parentWidget());
  }
  for (QAction* action : {form.Allitemschecked1, form.Allitemsunchecked1}) states[action->objectName()] = action->isEnabled();
  return states;
}

// The command buttons and menu commands that can be used (enabled, their groups too).
QStringList UsableCommands(TForm1& form) {
  QStringList usable;
  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    if (button->isEnabled()) usable << button->objectName();
  }
  for (QAction* action : {form.Allitemschecked1, form.Allitemsunchecked1}) {
    if (action->isEnabled()) usable << action->objectName();
  }
  usable.sort();
  return usable;
}

// Dialogs that also do something when an error box is shown.
class SamplingDialogs : public ScriptedDialogs {
 public:
  std::function<void()> onError;
  void ShowError(const std::string& m) override {
    if (onError) onError();
    ScriptedDialogs::ShowError(m);
  }
};

#ifdef LEXMORA_COMPARE_CLI
// lexmora-cli's exit code and standard output.
std::pair<int, std::string> RunCli(const std::vector<std::string>& words) {
  QProcess cli;
  QStringList arguments;
  for (const std::string& word : words) arguments << QString::fromStdString(word);
  cli.start(LEXMORA_CLI, arguments);
  if (!cli.waitForFinished(60000)) return {-1, ""};
  return {cli.exitCode(), cli.readAllStandardOutput().toStdString()};
}
#endif

// The file list's entries as the user sees them.
QStringList Listed(const TForm1& form) {
  QStringList names;
  for (int row = 0; row < form.filelist->count(); ++row) names << form.filelist->item(row)->text();
  return names;
}

// Clicks a file in the file list, by the name it is shown under.
void Select(TForm1& form, const QString& shown) { form.filelist->setCurrentRow(Listed(form).indexOf(shown)); }

// Waits until the file preview has done all it was asked: every read ended and the
// latest text wholly in Memo1 (or its error told), and what an abandoned read may have
// sent handled too.
bool PreviewDone(TForm1& form) {
  const lexmora::FilePreview* preview = form.Memo1->findChild<lexmora::FilePreview*>();
  if (preview == nullptr) return false;
  if (!QTest::qWaitFor([&] { return preview->Idle(); }, 60000)) return false;
  QCoreApplication::processEvents();
  return true;
}

QStringList Shown(const ScriptedDialogs& dialogs) {
  QStringList lines;
  for (const std::string& line : dialogs.shown) lines << QString::fromStdString(line);
  return lines;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  fs::path program_, corpus_, target_;

  std::unique_ptr<TForm1> Open(ScriptedDialogs& dialogs) {
    return std::make_unique<TForm1>(dialogs, program_);
  }
  void SaveSettings(const std::string& taggerPath) {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Edit1->setText(QString::fromStdString(taggerPath));
    form->Button16Click();
  }
  QTreeWidgetItem* Row(TForm1& form, const QString& tag) {
    return form.ListView1->findItems(tag, Qt::MatchExactly, 0).value(0);
  }
  // A window whose tagger runs the test template `script` (slow_copy.cfg a slow copy,
  // hang.cfg a tagger that never ends), a file at a time, with the target chosen.
  std::unique_ptr<TForm1> OpenWithTemplate(ScriptedDialogs& dialogs, const char* script) {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    Write(program_ / "batchvorl_g.cfg", Read(fs::path(LEXMORA_TEST_TEMPLATES) / script));
    auto form = Open(dialogs);
    form->Outputs->Jobs->setValue(1);
    form->Label16->setText(QString::fromStdString(target_.string()));
    return form;
  }
  void Click(TForm1& form, const QString& tag, bool twice = false) {
    form.ListView1->setCurrentItem(Row(form, tag));
    twice ? form.ListView1DblClick() : form.ListView1Click();
  }

 private slots:
  void init() {
    QVERIFY(temp_.isValid());
    const fs::path root = fs::path(temp_.path().toStdString()).make_preferred();  // the system's own separators
    QDir::setCurrent(temp_.path());  // Windows removes no folder that is a process's current folder
    program_ = root / "program";
    corpus_ = root / "corpus";
    target_ = root / "target";
    std::error_code error;
    for (const fs::path& folder : {program_, corpus_, target_}) {
      fs::remove_all(folder, error);
      QVERIFY2(!error, qPrintable(QString::fromStdString(folder.string() + ": " + error.message())));
    }
    fs::create_directories(program_);
    fs::create_directories(target_);
    fs::copy(LEXMORA_DEMO_CORPUS, corpus_);
    fs::copy_file(LEXMORA_TEMPLATE, program_ / "batchvorl_g.cfg");
    QDir::setCurrent(QString::fromStdString(corpus_.string()));
  }

  void startupWithoutSettingsAsksForTheTagger_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("page");
    QTest::newRow("OK") << int(BoxAnswer::kOk) << int(TForm1::kControlsPage);
    QTest::newRow("closed") << int(BoxAnswer::kClosed) << int(TForm1::kSourcePage);
  }
  void startupWithoutSettingsAsksForTheTagger() {
    QFETCH(int, answer);
    QFETCH(int, page);
    ScriptedDialogs dialogs;
    dialogs.answers = {BoxAnswer(answer)};
    auto form = Open(dialogs);
    QCOMPARE(Shown(dialogs), QStringList{"information: Please choose TreeTagger-File at Controls-Panel first "
                                         "bevor choosing source- and target folder!"});
    QCOMPARE(form->PageControl1->currentIndex(), page);
    QCOMPARE(form->Label9->text(), QString::fromStdString(corpus_.string()));
    QCOMPARE(Listed(*form), (QStringList{"garten.txt", "regen.txt", "termine.txt"}));
  }

  void startupChecksTheSavedPath() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    ScriptedDialogs accepted;
    auto form = Open(accepted);
    QVERIFY(accepted.shown.empty());
    QCOMPARE(form->Edit1->text(), QString(LEXMORA_DEMO_TAGGER));
    QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::kSourcePage));

    SaveSettings(std::string(LEXMORA_DEMO_TAGGER) + "-gone");
    ScriptedDialogs rejected;
    form = Open(rejected);
    QVERIFY(form->Edit1->text().isEmpty());
    QVERIFY(Shown(rejected).value(0).startsWith("information: Attention! Did not find TreeTagger-Exefile"));
    QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::kControlsPage));
  }

  void helpFileReplacesTheGuide() {
    ScriptedDialogs none;
    QVERIFY(Open(none)->RichEdit1->toPlainText().contains("Kurzanleitung"));
    Write(program_ / "Lexmora_Kurzanleitung.rtf",
          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}\\f0\\fs24 {\\b Hilfe} f\\'fcr "
          "\\u8364?uro\\par zweite Zeile}");
    ScriptedDialogs present;
    auto form = Open(present);
    QCOMPARE(form->RichEdit1->toPlainText(), QString::fromUtf8("Hilfe für €uro\nzweite Zeile"));
    QTextCursor cursor(form->RichEdit1->document());
    cursor.movePosition(QTextCursor::NextCharacter);
    QVERIFY(cursor.charFormat().fontWeight() == QFont::Bold);
    QCOMPARE(cursor.charFormat().fontPointSize(), 12.0);

    Write(program_ / "Lexmora_Kurzanleitung.rtf", "kein RTF");
    ScriptedDialogs broken;
    form = Open(broken);
    QVERIFY(form->RichEdit1->toPlainText().contains("Kurzanleitung"));
    QCOMPARE(broken.shown.size(), size_t(2));  // the settings box, then the unreadable file
    QVERIFY(Shown(broken).value(1).startsWith("failure: "));
  }

  // The help's headings are bold and its sample list is in a font of fixed pitch, as the
  // system draws them, in the built-in guide and in a help file whose list is set in a
  // font of fixed pitch.
  void helpShowsHeadingsAndColumns_data() {
    QTest::addColumn<QByteArray>("helpFile");  // none: the built-in guide
    QTest::addColumn<QString>("heading");
    QTest::newRow("built-in guide") << QByteArray() << "Kurzanleitung";
    QTest::newRow("help file") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern\\fprq1 Courier New;}}"
                                            "\\f0 {\\b Hilfe}\\par Eine Liste:\\par {\\f1 Katzen   NN      Katze}\\par "
                                            "{\\f1 schliefen VVFIN  schlafen}\\par}")
                                << "Hilfe";
  }
  void helpShowsHeadingsAndColumns() {
    QFETCH(QByteArray, helpFile);
    QFETCH(QString, heading);
    if (!helpFile.isEmpty()) Write(program_ / "Lexmora_Kurzanleitung.rtf", helpFile.toStdString());
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    QTextDocument* help = form->RichEdit1->document();
    // The font a block's first character is drawn in.
    auto fontOf = [&](const QString& text) {
      const QTextBlock block = help->find(text).block();
      return QTextCursor(block).block().begin().fragment().charFormat().font().resolve(help->defaultFont());
    };
    QVERIFY(!help->find(heading).isNull() && !help->find("schliefen").isNull());
    const QFontInfo headingFont(fontOf(heading));
    QVERIFY2(headingFont.weight() >= QFont::DemiBold, qPrintable(headingFont.family()));
    const QFontMetrics list(fontOf("schliefen"));
    QCOMPARE(list.horizontalAdvance("iiiii"), list.horizontalAdvance("WWWWW"));
  }

  void modeEnablesTheSevenControls() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    const QList<QWidget*> seven = {form->ListView1, form->GroupBox3, form->GroupBox4, form->CheckBox2,
                                   form->CheckBox3, form->CheckBox4, form->CheckBox5};
    for (QWidget* control : seven) QVERIFY(!control->isEnabled());
    form->RadioButton2->click();
    for (QWidget* control : seven) QVERIFY(control->isEnabled());
    QVERIFY(form->CheckBox2->isChecked() && !form->CheckBox3->isChecked());
    form->RadioButton1->click();
    for (QWidget* control : seven) QVERIFY(!control->isEnabled());
  }

  void tagTableCommands() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();
    QCOMPARE(form->ListView1->topLevelItemCount(), 54);

    form->ListView1Click();  // nothing selected: nothing happens
    QVERIFY(form->Edit5->text().isEmpty());

    Click(*form, "NN");
    QCOMPARE(form->Edit5->text(), QString("NN"));
    QCOMPARE(form->ComboBox1->currentText(), QString("lemma"));
    form->ComboBox1->setCurrentText("POS");
    form->Button12->click();
    QCOMPARE(Row(*form, "NN")->text(1), QString("POS"));
    QVERIFY(form->Edit5->text().isEmpty() && form->ComboBox1->currentIndex() == -1);
    QVERIFY(!form->GroupBox3->isEnabled() && form->ListView1->isEnabled());

    // A word chosen for ADV, then ART selected with the keyboard: Save writes to ART.
    form->GroupBox3->setEnabled(true);
    Click(*form, "ADV");
    form->ComboBox1->setCurrentText("token");
    form->ListView1->setCurrentItem(Row(*form, "ART"));
    form->Button12->click();
    QCOMPARE(Row(*form, "ART")->text(1), QString("token"));
    QCOMPARE(Row(*form, "ADV")->text(1), QString("lemma"));

    Click(*form, "KON", true);
    QVERIFY(form->GroupBox3->isEnabled() && !form->ListView1->isEnabled());
    form->Button20->click();
    QVERIFY(!form->GroupBox3->isEnabled() && form->ListView1->isEnabled());

    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kNo, BoxAnswer::kYes, BoxAnswer::kClosed};
    form->ComboBox3->setCurrentText("token_POS");
    form->Button21->click();  // No
    QCOMPARE(Row(*form, "KON")->text(1), QString("lemma"));
    form->Button21->click();  // Yes
    for (const lexmora::TagRow& row : form->Table().Rows()) QCOMPARE(row.target, std::string("token_POS"));
    form->ComboBox3->setCurrentIndex(-1);
    form->Button21->click();  // closed: goes on, every row gets the empty word
    QCOMPARE(Shown(dialogs), (QStringList{"question: Surely set all listoptions to token_POS?",
                                          "question: Surely set all listoptions to token_POS?",
                                          "question: Surely set all listoptions to ?"}));
    QCOMPARE(Row(*form, "XY")->text(1), QString());

    form->Allitemsunchecked1->trigger();
    QCOMPARE(Row(*form, "NN")->checkState(0), Qt::Unchecked);
    QVERIFY(!form->Table().Rows()[0].checked);
    Row(*form, "NN")->setCheckState(0, Qt::Checked);  // a click on the row's box
    QVERIFY(form->Table().Rows()[form->Table().Find("NN")].checked);
  }

  void profileSavedDuringASingleUpdateDisablesTheListWhenLoaded() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();
    Click(*form, "NN", true);
    const std::string file = (program_ / "p.dat").string();
    dialogs.chosen = {file};
    form->Button23->click();
    form->Button20->click();
    Row(*form, "NN")->setCheckState(0, Qt::Unchecked);
    dialogs.answers = {BoxAnswer::kYes};
    dialogs.chosen = {file};
    form->Button22->click();
    QVERIFY(!form->ListView1->isEnabled());
    QCOMPARE(Row(*form, "NN")->checkState(0), Qt::Checked);
  }

  void targetFolderChoice() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    dialogs.shown.clear();
    form->Button3->click();  // "[...]" names no folder
    form->Button4->click();  // cancelled
    QCOMPARE(form->Label16->text(), QString());
    form->Button3->click();
    QCOMPARE(Shown(dialogs), (QStringList{"plain: Please choose target directory!",
                                          "folder: Verzeichnis auswählen:",
                                          "plain: Please choose target directory!"}));
    dialogs.chosen = {target_.string()};
    form->Button4->click();
    form->Button3->click();
    QCOMPARE(form->PageControl1->currentIndex(), int(TForm1::kOptionsPage));

    form->DirectoryListBox1->SetDirectory(QDir::rootPath());
    emit form->DirectoryListBox1->DirectoryChanged();
    form->Button5->click();
    QCOMPARE(form->Label16->text(), QDir::toNativeSeparators(QDir::rootPath()));  // a drive root keeps its backslash
  }

  // The drive box lists every drive of the system and shows the one that holds the
  // folder; the folder list takes a folder written with either separator and keeps it,
  // its drive root included, in the system's own form, as the source folder does.
  void foldersWalkTheSystemsPaths_data() {
    QTest::addColumn<QString>("given");
    const QString temp = temp_.path();  // Qt's form: "/" on every system
    QTest::newRow("root") << QDir::rootPath();
    QTest::newRow("folder, Qt's form") << temp + "/corpus";
    QTest::newRow("folder, system's form") << QDir::toNativeSeparators(temp + "/corpus");
    QTest::newRow("folder with a trailing separator") << temp + "/corpus/";
    QTest::newRow("folder with a dot-dot") << temp + "/corpus/../corpus";
    // The last drive (Wine's Z: is the build machine's root), unless the system has one.
    const QString last = QDir::drives().last().absoluteFilePath();
    if (last != QDir::rootPath()) QTest::newRow("other drive") << last;
  }
  void foldersWalkTheSystemsPaths() {
    QFETCH(QString, given);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    QStringList drives;
    for (int i = 0; i < form->DriveComboBox1->count(); ++i) drives << form->DriveComboBox1->itemText(i);
    for (const QFileInfo& drive : QDir::drives()) {
      QVERIFY2(drives.contains(QDir::toNativeSeparators(drive.absoluteFilePath())), qPrintable(drives.join(" ")));
    }

    form->DirectoryListBox1->SetDirectory(given);
    emit form->DirectoryListBox1->DirectoryChanged();
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(given));
    QCOMPARE(form->DirectoryListBox1->Directory(), folder);
    QCOMPARE(form->Label9->text(), folder);
    QCOMPARE(QDir::currentPath(), QDir::cleanPath(given));
    const QString root = QDir::toNativeSeparators(QDir(given).rootPath() == "/" ? "/" : given.left(3));
    QCOMPARE(form->DriveComboBox1->currentText(), root);
    const QString rootEntry = form->DirectoryListBox1->item(0)->text();
    QCOMPARE(rootEntry, folder == root ? "[" + root + "]" : root);
    if (folder.endsWith("corpus")) {
      QCOMPARE(Listed(*form), (QStringList{"garten.txt", "regen.txt", "termine.txt"}));
    }
  }

  void corpusRunFromTheWindow() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    const fs::path where = fs::path(LEXMORA_DEMO_TAGGER).parent_path() / "where.txt";
    Write(program_ / "batchvorl_g.cfg",
          Read(fs::path(LEXMORA_TEST_TEMPLATES) / "where.cfg") + Read(program_ / "batchvorl_g.cfg"));
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    form->Button6->click();
    QCOMPARE(form->Button6->text(), QString("Tag and recombine corpus"));
    QVERIFY(form->Button6->isEnabled() && form->Button24->isEnabled() && !form->Button1->isEnabled());
    QCOMPARE(form->Label16->text(), QString::fromStdString(target_.string()));
    QCOMPARE(form->Memo3->toPlainText().split('\n').size(), 3);
    QVERIFY(Shown(dialogs).last().startsWith("information: Transfer successfull. Rest of recombined corpus in: " +
                                             QString::fromStdString((corpus_ / "tagged_plaintext_").string())));
    const QString texts = Shown(dialogs).last().section(": ", 2);
    QVERIFY(Read(texts.toStdString() + "/tf_garten.txt").starts_with(" die Katze schlafen"));
    // The batch ran in the tagger's folder (and lay there: Windows notes the batch's own
    // folder, which its interpreter knows).
    const std::string noted = QDir::cleanPath(QString::fromStdString(Read(where)).trimmed()).toStdString();
    fs::remove(where);
    QVERIFY2(fs::equivalent(noted, where.parent_path()), noted.c_str());
  }

  // Only OK counts as OK: a follow-up must not happen after Escape or the title bar. A
  // Yes/No box answers No to both, as the platform's own do.
  void boxesTellHowTheyWereClosed_data() {
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    QTest::newRow("OK pressed") << false << "OK" << int(BoxAnswer::kOk);
    QTest::newRow("OK box, Escape") << false << "escape" << int(BoxAnswer::kClosed);
    QTest::newRow("OK box, title bar") << false << "close" << int(BoxAnswer::kClosed);
    QTest::newRow("Ja pressed") << true << "Ja" << int(BoxAnswer::kYes);
    QTest::newRow("Nein pressed") << true << "Nein" << int(BoxAnswer::kNo);
    QTest::newRow("question, Escape") << true << "escape" << int(BoxAnswer::kNo);
    QTest::newRow("question, title bar") << true << "close" << int(BoxAnswer::kNo);
  }
  void boxesTellHowTheyWereClosed() {
    QFETCH(bool, question);
    QFETCH(QString, action);
    QFETCH(int, answer);
    QWidget owner;
    lexmora::QtDialogs dialogs(&owner);
    WhenBoxOpens([action](QMessageBox& box) {
      if (action == "escape") {
        QTest::keyClick(&box, Qt::Key_Escape);
      } else if (action == "close") {
        box.close();
      } else {
        ButtonOf(box, action)->click();
      }
    });
    const BoxAnswer got = question ? dialogs.AskQuestion("Weiter?") : dialogs.ShowInformation("Fertig.");
    QCOMPARE(int(got), answer);
  }

  // While a preview waits for its tagger, no other command starts, and no box of
  // another command can appear; the same while a run tags.
  void oneCommandAtATime() {
    ScriptedDialogs dialogs;
    auto form = OpenWithTemplate(dialogs, "slow_copy.cfg");
    QStringList seenDuring;
    auto pressEverything = [&] {
      for (QPushButton* button : {form->Button6, form->Button24, form->Button10, form->Button7, form->Button16}) {
        button->click();
      }
      seenDuring = Shown(dialogs);
    };
    QTimer::singleShot(300, form.get(), pressEverything);
    form->Button24->click();
    QCOMPARE(seenDuring, QStringList());
    QCOMPARE(form->Button24->text(), QString("Preview"));
    QVERIFY(form->Memo3->toPlainText().isEmpty());  // no run started

    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    QTimer::singleShot(300, form.get(), pressEverything);
    form->Button6->click();
    QCOMPARE(seenDuring, QStringList{"question: Tagging and recombining could take several minutes. Do you "
                                     "really want to proceed?"});
    QCOMPARE(Shown(dialogs).size(), 2);  // the question and the run's end box, nothing else
    QCOMPARE(form->Busy(), TForm1::Command::kNone);
  }

  // A tagger that hangs is ended at the user's word, by a second Cancel or by closing
  // the window: the file in hand is then told as not tagged, and no process is left. A
  // No lets the file in hand finish.
  void taggerStoppedOnRequest_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::newRow("second cancel") << "cancel" << int(BoxAnswer::kYes);
    QTest::newRow("close") << "close" << int(BoxAnswer::kYes);
    QTest::newRow("close, file finished") << "close" << int(BoxAnswer::kNo);
  }
  void taggerStoppedOnRequest() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    const bool stop = BoxAnswer(answer) == BoxAnswer::kYes;
    const fs::path pidFile = fs::path(LEXMORA_DEMO_TAGGER).parent_path() / "hang.pid";
    fs::remove(pidFile);
    ScriptedDialogs dialogs;
    auto form = OpenWithTemplate(dialogs, stop ? "hang.cfg" : "slow_copy.cfg");
    form->show();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer(answer), BoxAnswer::kClosed};
    const QString question = "question: Stop the tagger now? The file in hand is not tagged.";
    // Asked once the tagger runs (a hanging one has noted its process).
    std::function<void(int)> askWhenTagging = [&](int triesLeft) {
      if (stop && !fs::exists(pidFile) && triesLeft > 0) {
        QTimer::singleShot(50, form.get(), [&, triesLeft] { askWhenTagging(triesLeft - 1); });
        return;
      }
      if (how == "cancel") {
        form->Button1->click();
        form->Button1->click();
      } else {
        form->close();
      }
    };
    QTimer::singleShot(300, form.get(), [&] { askWhenTagging(200); });
    form->Button6->click();
    const QStringList shown = Shown(dialogs);
    QCOMPARE(shown.value(1), question);
    if (how == "close") {
      QVERIFY(!form->isVisible());
      QCOMPARE(shown.size(), 2);  // no end box once the window is closing
    } else {
      QVERIFY(shown.value(2).startsWith("information: Transfer canceled. Recombined corpus in: "));
      QVERIFY2(shown.value(2).endsWith("\n\nThe tagger was stopped; not tagged:\ngarten.txt"), qPrintable(shown.value(2)));
    }
    QCOMPARE(form->Memo3->toPlainText().isEmpty(), stop);
    if (fs::exists(pidFile)) {
      const int pid = std::stoi(Read(pidFile));
      QTRY_VERIFY2_WITH_TIMEOUT(!lexmora::IsProcessRunning(pid), "the hanging tagger still runs", 10000);
      fs::remove(pidFile);
    }
  }

  // Every file of a run's dated folders in `folder`, by the folder's kind and its name
  // below it ("tagged_vrt_/briefe/brief.vrt"): what a run wrote, whatever its date.
  static std::map<std::string, std::string> RunOutputs(const fs::path& folder) {
    std::map<std::string, std::string> outputs;
    for (const auto& dated : fs::directory_iterator(folder)) {
      const std::string name = dated.path().filename().string();
      if (!dated.is_directory() || !name.starts_with("tagged_")) continue;
      const std::string kind = name.substr(0, name.find('_', 7) + 1);
      for (const auto& file : fs::recursive_directory_iterator(dated.path())) {
        const std::string below = fs::relative(file.path(), dated.path()).generic_string();
        if (!file.is_regular_file() || below.starts_with(".lexmora") || below == "lexmora-run.json") continue;
        outputs[kind + "/" + below] = Read(file.path());
      }
    }
    return outputs;
  }
  void RemoveRunOutputs(const fs::path& folder) {
    for (const auto& dated : fs::directory_iterator(folder)) {
      if (dated.path().filename().string().starts_with("tagged_")) fs::remove_all(dated.path());
    }
  }

  // The Outputs page's choices reach the run: the window writes the files `lexmora-cli
  // run` writes with the same options, with any number of taggers at once; the metadata
  // table's problems come before the run; settings.dat stays as it was.
  void outputChoicesGiveTheCommandLinesFiles() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    const std::string settings = Read(program_ / "settings.dat");
    fs::create_directories(corpus_ / "briefe");
    Write(corpus_ / "briefe" / "brief.txt", "Liebe Anna,\n\nder Garten blüht.\n<p>\nGrüße\n");
    const fs::path metadata = program_.parent_path() / "meta.csv";
    Write(metadata, "file,author\ngarten.txt,Anna\nregen.txt,Ben\ntermine.txt,Cleo\nbriefe/brief.txt,Dora\nfehlt.txt,Emil\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    lexmora::OutputsPage& page = *form->Outputs;
    for (QCheckBox* box : {page.VerticalText, page.LemmaSets, page.Conllu, page.KeepParagraphs, page.KeepMarkup,
                           page.IncludeSubfolders}) {
      box->setChecked(true);
    }
    page.MetadataTable->setText(QString::fromStdString(metadata.string()));
    const auto run = [&](int jobs, bool together) {
      page.Jobs->setValue(jobs);
      page.SmallTextsTogether->setChecked(together);
      RemoveRunOutputs(corpus_);
      dialogs.shown.clear();
      dialogs.answers = {BoxAnswer::kOk, BoxAnswer::kYes, BoxAnswer::kClosed};
      form->Button6->click();
      return RunOutputs(corpus_);
    };
    const auto oneAtATime = run(1, false);
    QVERIFY2(Shown(dialogs).value(0).startsWith("information: The metadata table does not fit every text"),
             qPrintable(Shown(dialogs).join("; ")));
    QVERIFY2(oneAtATime.contains("tagged_vrt_/briefe/brief.vrt") && oneAtATime.contains("tagged_conllu_/garten.conllu"),
             qPrintable(QStringList(oneAtATime.size(), "").join(",")));
    QVERIFY(oneAtATime.at("tagged_vrt_/garten.vrt").find("author=\"Anna\"") != std::string::npos);
    QCOMPARE(run(2, false), oneAtATime);
    // The statistics page counts the run's lists, those of the subfolder too.
    QTRY_VERIFY_WITH_TIMEOUT(form->Statistics->Shown() != nullptr && !form->Statistics->Counting(), 20000);
    QCOMPARE(form->Statistics->Shown()->lists, std::size_t(4));
    const auto together = run(2, true);

    const fs::path cliTarget = program_.parent_path() / "cli-target";
    QProcess cli;
    cli.setProcessChannelMode(QProcess::ForwardedChannels);
    cli.start(LEXMORA_CLI, {"run", QString::fromStdString(corpus_.string()), QString::fromStdString(cliTarget.string()),
                            "--recombine", "--tagger", LEXMORA_DEMO_TAGGER, "--format", "text,vrt,conllu",
                            "--lemma-sets", "--keep-paragraphs", "--keep-markup", "--recursive", "--metadata",
                            QString::fromStdString(metadata.string()), "--files-per-call", "auto", "--jobs", "2", "-q"});
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(together, RunOutputs(cliTarget));
    QCOMPARE(Read(program_ / "settings.dat"), settings);
    // The choices are there again at the next start.
    ScriptedDialogs again;
    QCOMPARE(Open(again)->Outputs->Choices(), page.Choices());
  }

  // The day's list folder deleted at the run's end ("Delete temp tag lists after
  // recombining corpora"), here with many files: the window takes events meanwhile and
  // says what it does.
  void deletingListsLeavesTheWindowAnswering() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    const fs::path lists = corpus_ / ("tagged_cl_" + lexmora::RunStampFrom(lexmora::ShortDateText()));
    fs::create_directories(lists);
    // Enough lists that deleting them outlasts many turns of the event loop, few enough
  // that making them under Wine takes seconds, not minutes.
  for (int i = 0; i < 4000; ++i) std::ofstream(lists / ("earlier" + std::to_string(i) + ".txt"));
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    form->CheckBox3->setChecked(true);
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    bool seenDeleting = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&] {
      seenDeleting = seenDeleting || form->RunStatus->text().startsWith("Deleting the tagged lists: ");
    });
    watch.start(1);
    form->Button6->click();
    QVERIFY(seenDeleting);
    QVERIFY(!fs::exists(lists));
    QVERIFY2(Shown(dialogs).value(1).startsWith("information: Transfer successfull."), qPrintable(Shown(dialogs).join("; ")));
    QCOMPARE(form->RunStatus->text(), QString());
    QCOMPARE(form->ProgressBar1->maximum(), 2);  // the bar as the last list left it
  }

  // A run cancelled after its first file is gone on with: asked once, only the files
  // without a list are tagged, and the first file's list stays as it was.
  void resumeAfterACancelledRun() {
    ScriptedDialogs dialogs;
    auto form = OpenWithTemplate(dialogs, "slow_copy.cfg");
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    QTimer::singleShot(300, form.get(), [&] { form->Button1->click(); });
    form->Button6->click();
    QCOMPARE(form->Memo3->toPlainText().split('\n').size(), 1);
    const fs::path firstList = form->Memo3->toPlainText().toStdString();
    const auto firstWritten = fs::last_write_time(firstList);

    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kYes, BoxAnswer::kClosed};
    form->Button6->click();
    const QStringList shown = Shown(dialogs);
    QVERIFY2(shown.value(0).startsWith("question: The run into ") &&
                 shown.value(0).contains("was not finished (cancelled, 1 of 3 files tagged). Continue it?"),
             qPrintable(shown.value(0)));
    QVERIFY(shown.value(2).startsWith("information: Transfer successfull."));
    QCOMPARE(form->Memo3->toPlainText().split('\n').size(), 3);
    QCOMPARE(fs::last_write_time(firstList), firstWritten);
    const std::string manifest = Read(firstList.parent_path() / "lexmora-run.json");
    QVERIFY2(manifest.find("\"status\": \"skipped\"") != std::string::npos, manifest.c_str());

    // Done: nothing is offered the next time.
    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    form->Button6->click();
    QVERIFY(Shown(dialogs).value(0).startsWith("question: Tagging and recombining could take several minutes."));
  }

  // A source folder that cannot be written, with the lists going to the target: the run
  // is refused before the first file, with the error the texts' folder would have given
  // after all were tagged.
  void unwritableSourceRefusedBeforeTagging() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    form->CheckBox1->setChecked(false);
    const auto writable = fs::status(corpus_).permissions();
    fs::permissions(corpus_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const bool refused = lexmora::IsWritableFolder(corpus_);
    if (!refused) {
      dialogs.answers = {BoxAnswer::kYes};
      form->Button6->click();
    }
    fs::permissions(corpus_, writable);
    if (refused) QSKIP("this user may write a read-only folder (root)");
    const QStringList shown = Shown(dialogs);
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[1].startsWith("failure: Datei \"" + QString::fromStdString(corpus_.string()) + "/tagged_plaintext_"),
             qPrintable(shown[1]));
    QVERIFY2(shown[1].contains("kann nicht erstellt werden"), qPrintable(shown[1]));
    QVERIFY(fs::is_empty(target_));
    QVERIFY(form->Button6->isEnabled());
  }

  // A damaged settings file: its error, then the rest of the start-up all the same.
  void startupAfterADamagedSettingsFile() {
    Write(program_ / "settings.dat", "TPF0 damaged");
    Write(program_ / "Lexmora_Kurzanleitung.rtf", "{\\rtf1\\ansi Hilfe}");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    QCOMPARE(Shown(dialogs).size(), 1);
    QVERIFY(Shown(dialogs).front().startsWith("failure: "));
    QVERIFY(!form->ListView1->isEnabled() && !form->CheckBox2->isEnabled() && !form->GroupBox4->isEnabled());
    QCOMPARE(form->RichEdit1->toPlainText(), QString("Hilfe"));
  }

  // A tagger that fails: the run goes on, and ends in an error box that names the files,
  // and the preview shows the tagger's words.
  void failingTaggerIsReported() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    Write(program_ / "batchvorl_g.cfg", "set text=%1\nset list=%2\n>&2 echo kein Lexikon\nexit 3\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    form->Button6->click();
    const QStringList shown = Shown(dialogs);
    QCOMPARE(shown.size(), 2);  // nothing came out: an error box, not the end box
    QCOMPARE(shown[1], QString("error: Transfer failed: no file could be recombined.\n\n"
                               "3 files failed and are not in the corpus:\n"
                               "garten.txt: the tagger ended with exit code 3\n"
                               "regen.txt: the tagger ended with exit code 3\n"
                               "termine.txt: the tagger ended with exit code 3\n\n"
                               "The tagger's words for garten.txt:\nkein Lexikon"));
    QVERIFY(form->Memo3->toPlainText().isEmpty());
    form->Button24->click();
    QCOMPARE(form->Memo2->toPlainText(), QString("the tagger ended with exit code 3:\nkein Lexikon"));
  }

  void taggerChoiceSavesAtOnce() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    dialogs.shown.clear();
    form->Button7->click();  // cancelled
    QCOMPARE(Shown(dialogs), (QStringList{"open: Datei wählen...", "plain: Datei  konnte nicht gefunden werden.",
                                          "plain: No settings to save."}));
    dialogs.shown.clear();
    dialogs.chosen = {LEXMORA_DEMO_TAGGER};
    form->Button7->click();
    QCOMPARE(form->Edit1->text(), QString(LEXMORA_DEMO_TAGGER));
    QCOMPARE(Shown(dialogs).last(),
             QString("plain: Settings had been saved and will be load automatically after restart."));
    QVERIFY(fs::exists(program_ / "settings.dat"));
  }

  // The check and the commands follow the template chosen on the Controls page, which
  // is kept for the next start; "Default template" goes back to the one found.
  void templateChoiceIsFollowedAndKept() {
    SaveSettings(LEXMORA_DEMO_CURRENT_TAGGER);
    // The shipped UTF-8 template, calling the tagger by its file name on this system, and
    // the same for the old tokenizer as the default.
    std::string utf8Template = Read(LEXMORA_UTF8_TEMPLATE);
    const std::string taggerName = fs::path(LEXMORA_DEMO_CURRENT_TAGGER).filename().string();
    utf8Template.replace(utf8Template.find("bin/tree-tagger"), 15, "bin/" + taggerName);
    const fs::path chosenTemplate = program_ / "batchvorl_g_utf8.cfg";
    Write(chosenTemplate, utf8Template);
    std::string oldTemplate = utf8Template;
    oldTemplate.replace(oldTemplate.find("utf8-tokenize.perl\""), 19, "tokenize.pl\"");
    Write(program_ / "batchvorl_g.cfg", oldTemplate);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    const QString defaultTemplate = QString::fromStdString((program_ / "batchvorl_g.cfg").string());
    QCOMPARE(form->BatchTemplate->text(), QString());
    QCOMPARE(form->BatchTemplate->placeholderText(), defaultTemplate);
    QVERIFY(!form->DefaultTemplate->isEnabled());
    dialogs.answers = {BoxAnswer::kNo};  // no drive search where Perl is missing
    form->Button10->click();
    const QString refused = Shown(dialogs).value(0);
    QVERIFY2(refused.startsWith("error: Tokenize.pl (Perl-Script to tokenize files) not found!\n\n"
                                "This is a current UTF-8 release of the tagger ("),
             qPrintable(refused));
    QVERIFY2(refused.contains("choose its template, batchvorl_g_utf8.cfg, or make the template's line read:\n"),
             qPrintable(refused));
    // The run refuses it too, before its question and before any text, with the same advice.
    form->Label16->setText(QString::fromStdString(target_.string()));
    dialogs.shown.clear();
    form->Button6->click();
    QCOMPARE(Shown(dialogs).size(), 1);
    const QString runRefused = Shown(dialogs).value(0);
    QVERIFY2(runRefused.startsWith("error: The tagger installation is not whole: ") &&
                 runRefused.contains("tokenize.pl is missing") && runRefused.contains("batchvorl_g_utf8.cfg"),
             qPrintable(runRefused));
    QVERIFY(QDir(QString::fromStdString(corpus_.string())).entryList({"tagged_*"}, QDir::Dirs).isEmpty());

    dialogs.shown.clear();
    dialogs.chosen = {(program_ / "nowhere.cfg").string(), chosenTemplate.string()};
    form->ChooseTemplate->click();
    QCOMPARE(Shown(dialogs), (QStringList{"open: Vorlage wählen...",
                                          "plain: Datei " + QString::fromStdString((program_ / "nowhere.cfg").string()) +
                                              " konnte nicht gefunden werden."}));
    QCOMPARE(form->BatchTemplate->text(), QString());
    form->ChooseTemplate->click();
    QCOMPARE(form->BatchTemplate->text(), QString::fromStdString(chosenTemplate.string()));
    QVERIFY(form->DefaultTemplate->isEnabled());
    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kNo};
    form->Button10->click();
    QVERIFY2(!Shown(dialogs).join("\n").contains("Tokenize.pl") && !Shown(dialogs).join("\n").contains("complete"),
             qPrintable(Shown(dialogs).join("\n")));
    if (!QStandardPaths::findExecutable("perl").isEmpty()) {
      // The preview runs through it: the release's tokenizer, and -no-unknown.
      form->Label16->setText(QString::fromStdString(target_.string()));
      form->Button24->click();
      const QString list = form->Memo2->toPlainText();
      QVERIFY2(list.contains(QString::fromUtf8("Sch\xC3\xB6ne\tNN\tSch\xC3\xB6ne")) && !list.contains("<unknown>"),
               qPrintable(list));
    }

    ScriptedDialogs again;
    QCOMPARE(Open(again)->BatchTemplate->text(), QString::fromStdString(chosenTemplate.string()));
    form->DefaultTemplate->click();
    QCOMPARE(form->BatchTemplate->text(), QString());
    QVERIFY(!form->DefaultTemplate->isEnabled());
    QCOMPARE(Open(again)->BatchTemplate->text(), QString());
  }

  void previewFromTheWindow() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    form->Button24->click();
    QCOMPARE(form->Button24->text(), QString("Preview"));
    QVERIFY(form->Memo10->toPlainText().startsWith(" Die Katzen schliefen"));
    QVERIFY(form->Memo2->toPlainText().startsWith(" die Katze schlafen"));
    QVERIFY(fs::exists(program_ / "preview2.dat"));
  }

  // A slow tagger: the window keeps taking events, and Cancel is taken at once.
  void windowStaysResponsiveAndCancels() {
    ScriptedDialogs dialogs;
    auto form = OpenWithTemplate(dialogs, "slow_copy.cfg");
    bool handledDuringRun = false;
    bool acknowledged = false;
    QTimer::singleShot(300, form.get(), [&] {
      handledDuringRun = form->Running() && form->Button1->isEnabled();
      form->Button1->click();
      // Told at once, while the file in hand is still being tagged.
      acknowledged = form->Running() && form->RunStatus->text() ==
                     "Cancelled: the run stops after the file in hand. Cancel again to stop the tagger now.";
    });
    form->Button6->click();
    QVERIFY(handledDuringRun);
    QVERIFY(acknowledged);
    // The end box's OK opens the target folder in the file manager.
    const QStringList shown = Shown(dialogs);
    QVERIFY(shown.value(shown.size() - 2).startsWith("information: Transfer canceled. Recombined corpus in: "));
    QCOMPARE(shown.last(), "file manager: " + QString::fromStdString(target_.string()));
    QCOMPARE(form->Memo3->toPlainText().split('\n').size(), 1);
    QCOMPARE(form->RunStatus->text(), QString());
    QVERIFY(!form->Button1->isEnabled() && form->Button6->isEnabled());
  }

  // While a command runs, the buttons it ignores are greyed (a run keeps Cancel); after
  // every end each has its own state back, a button disabled before too.
  void commandsGreyWhatTheyIgnore_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("usableDuring");
    QTest::newRow("run") << "run" << QStringList{"Button1"};
    QTest::newRow("run, cancelled") << "cancelled run" << QStringList{"Button1"};
    QTest::newRow("run, failed") << "failed run" << QStringList{"Button1"};
    QTest::newRow("preview") << "preview" << QStringList{};
    QTest::newRow("check") << "check" << QStringList{};
  }
  void commandsGreyWhatTheyIgnore() {
    QFETCH(QString, command);
    QFETCH(QStringList, usableDuring);
    SaveSettings(LEXMORA_DEMO_TAGGER);
    const char* const script = command == "failed run" ? "slow_failure.cfg" : "slow_copy.cfg";
    Write(program_ / "batchvorl_g.cfg", Read(fs::path(LEXMORA_TEST_TEMPLATES) / script));
    SamplingDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();
    form->Button23->setEnabled(false);  // disabled before: stays so
    const QMap<QString, bool> before = CommandStates(*form);
    QStringList usable = {"not sampled"};
    const auto sample = [&] { usable = UsableCommands(*form); };
    if (command == "preview") {
      dialogs.onError = sample;  // no target folder: an error box
      form->Button24->click();
    } else if (command == "check") {
      form->Edit1->clear();
      dialogs.onError = sample;  // no tagger: an error box
      form->Button10->click();
    } else {
      form->Label16->setText(QString::fromStdString(target_.string()));
      dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
      QTimer::singleShot(300, form.get(), [&] {
        sample();
        if (command == "cancelled run") form->Button1->click();
      });
      form->Button6->click();
    }
    QCOMPARE(usable, usableDuring);
    QCOMPARE(CommandStates(*form), before);
    QCOMPARE(form->Busy(), TForm1::Command::kNone);
  }

  // Qt's file dialog keeps its state (column widths and modes, the last folder) in the
  // user's configuration: the tests keep it in a test folder of their own and start
  // each dialog from none, so that no earlier dialog hides a fault.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // The selected row of the tag table stands out from the other rows and its text can
  // be read, whether the table has the focus, another control has it, another window
  // is active, or the table is disabled (as during a single update).
  void selectedTagRowStandsOut_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("enabled");
    for (const QString focus : {"table", "other control", "other window"}) {
      QTest::newRow(qPrintable(focus + ", enabled")) << focus << true;
      QTest::newRow(qPrintable(focus + ", disabled")) << focus << false;
    }
  }
  void selectedTagRowStandsOut() {
    QFETCH(QString, focus);
    QFETCH(bool, enabled);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();
    form->PageControl1->setCurrentIndex(TForm1::kOptionsPage);
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTreeWidget* table = form->ListView1;
    table->setCurrentItem(Row(*form, "ADV"));
    QWidget otherWindow;
    if (focus == "table") {
      table->setFocus();
    } else if (focus == "other control") {
      form->Button24->setFocus();
    } else {
      otherWindow.show();
      QApplication::setActiveWindow(&otherWindow);
      QVERIFY(QTest::qWaitForWindowActive(&otherWindow));
    }
    table->setEnabled(enabled);
    const QImage image = table->viewport()->grab().toImage();
    // The "transfer to" cell of a row, inside its grid lines.
    auto cell = [&](const QString& tag) {
      const QRect row = table->visualItemRect(Row(*form, tag));
      return QRect(table->header()->sectionViewportPosition(1) + 2, row.top() + 1,
                   table->header()->sectionSize(1) - 4, row.height() - 2);
    };
    const QColor selected = Background(image, cell("ADV"));
    const QColor plain = Background(image, cell("APPO"));
    QVERIFY2(Contrast(selected, plain) >= 1.5,
             qPrintable(selected.name() + " selected, " + plain.name() + " not selected"));
    const QColor ink = Ink(image, cell("ADV"));
    QVERIFY2(Contrast(ink, selected) >= 3.0, qPrintable(ink.name() + " on " + selected.name()));
  }

  // Check box captions read as enabled ones: dark enough on their background, the small
  // one too.
  void checkBoxCaptionsReadAsEnabled_data() {
    QTest::addColumn<QString>("box");
    for (const char* box : {"CheckBox1", "CheckBox2"}) QTest::newRow(box) << box;
  }
  void checkBoxCaptionsReadAsEnabled() {
    QFETCH(QString, box);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();  // the options of recombining
    auto* check = form->findChild<QCheckBox*>(box);
    QVERIFY(check != nullptr && check->isEnabled());
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    const QRect caption = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check) & check->rect();
    const QImage image = check->grab().toImage();
    const QColor background = Background(image, caption);
    const QColor ink = Ink(image, caption);
    QVERIFY2(Contrast(ink, background) >= 4.5, qPrintable(ink.name() + " on " + background.name()));
  }

  // The run button's caption is red only while the button can be pressed; disabled, it
  // is greyed as the other buttons' captions are.
  void runButtonIsRedOnlyWhileEnabled_data() {
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
  }
  void runButtonIsRedOnlyWhileEnabled() {
    QFETCH(bool, enabled);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Button6->setEnabled(enabled);
    form->Button24->setEnabled(enabled);
    const int red = RedPixels(form->Button6->grab().toImage());
    if (enabled) {
      QVERIFY(red > 20);
    } else {
      QCOMPARE(red, 0);
      QCOMPARE(form->Button6->palette().color(QPalette::Disabled, QPalette::ButtonText),
               form->Button24->palette().color(QPalette::Disabled, QPalette::ButtonText));
    }
  }

  // Tab from a page's tab bar visits each control of the page that can take the focus
  // once, in the layout's order, and comes back to the tab bar; Shift+Tab goes the same
  // way back.
  void tabVisitsEachControlOfAPageOnce_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("recombine");
    QTest::addColumn<QStringList>("stops");
    QTest::newRow("Source") << int(TForm1::kSourcePage) << false
                            << QStringList{"Memo1", "filelist", "DriveComboBox1", "DirectoryListBox1",
                                           "Button3", "Button4", "Button5", "CheckBox1"};
    QTest::newRow("Options, tagging only") << int(TForm1::kOptionsPage) << false
                                           << QStringList{"Memo2", "Button24", "Button6", "Memo10",
                                                          "RadioButton1"};
    QTest::newRow("Options, recombining")
        << int(TForm1::kOptionsPage) << true
        << QStringList{"Memo2", "ListView1", "Edit5", "ComboBox1", "Button12", "Button20", "Button21",
                       "ComboBox3", "Button22", "Button23", "Button24", "Button6", "CheckBox2", "CheckBox3",
                       "CheckBox4", "Memo10", "CheckBox5", "RadioButton2"};
    QTest::newRow("Controls") << int(TForm1::kControlsPage) << false
                              << QStringList{"Edit1", "Button7", "Button10", "Memo9", "BatchTemplate", "ChooseTemplate",
                                             "Button16", "Button17"};
    QTest::newRow("Help") << int(TForm1::kHelpPage) << false << QStringList{"RichEdit1"};
    QTest::newRow("About") << int(TForm1::kAboutPage) << false << QStringList{"Memo6", "Memo5"};
  }
  void tabVisitsEachControlOfAPageOnce() {
    QFETCH(int, page);
    QFETCH(bool, recombine);
    QFETCH(QStringList, stops);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->PageControl1->setCurrentIndex(page);
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    if (recombine) QTest::mouseClick(form->RadioButton2, Qt::LeftButton);
    QTabBar* tabBar = form->PageControl1->tabBar();
    auto walk = [&](Qt::Key key) {
      tabBar->setFocus(Qt::TabFocusReason);
      QStringList visited;
      for (int press = 0; press <= stops.size() + 1; ++press) {
        QTest::keyClick(QApplication::focusWidget(), key);
        if (QApplication::focusWidget() == tabBar) break;
        visited << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "nothing");
      }
      return visited;
    };
    QCOMPARE(walk(Qt::Key_Tab), stops);
    std::reverse(stops.begin(), stops.end());
    QCOMPARE(walk(Qt::Key_Backtab), stops);
  }

  // The folder dialog offers folders only and no way to make one, and opens on the
  // computer's top level with nothing chosen; the folder the user picks is taken.
  void folderDialogTakesAnExistingFolder() {
    ForgetFileDialogState();
    fs::create_directories(corpus_ / "sub");
    QWidget owner;
    lexmora::QtDialogs dialogs(&owner);
    QStringList atStart, inCorpus;
    QString typedAtStart;
    bool noneSelected = false;
    bool stayedOpen = false;
    bool newFolderShown = true;
    WhenFileDialogOpens([&](QFileDialog& dialog) {
      auto* view = dialog.findChild<QTreeView*>("treeView");
      // The drives are listed one by one (Windows asks each for its name).
      const int drives = int(QDir::drives().size());
      if (!QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == drives; })) {
        return dialog.reject();
      }
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        atStart << view->model()->index(row, 0, view->rootIndex()).data(QFileSystemModel::FilePathRole).toString();
      }
      noneSelected = view->selectionModel()->selectedIndexes().isEmpty();
      typedAtStart = dialog.findChild<QLineEdit*>("fileNameEdit")->text();
      QPushButton* choose = dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
      bool boxShown = false;
      // Looked for only during the wait below: a look later would close another test's box.
      WhenBoxOpens([&](QMessageBox& box) {
        boxShown = true;
        box.close();
      }, 3);
      choose->click();  // nothing chosen yet: the dialog stays, with no box over it
      QTest::qWait(50);
      stayedOpen = !boxShown && dialog.isVisible();
      if (ShowFolder(dialog, QString::fromStdString(corpus_.string()), 1) == nullptr) return dialog.reject();
      inCorpus = Names(*view);
      newFolderShown = dialog.findChild<QToolButton*>("newFolderButton")->isVisible();
      const QRect sub = view->visualRect(view->model()->index(0, 0, view->rootIndex()));
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, sub.center());
      choose->click();
    });
    QCOMPARE(QString::fromStdString(dialogs.ChooseFolder("Verzeichnis auswählen:").value_or("cancelled")),
             QString::fromStdString((corpus_ / "sub").string()));
    QStringList drives;
    for (const QFileInfo& drive : QDir::drives()) drives << drive.absoluteFilePath();
    QCOMPARE(atStart, drives);
    QVERIFY(noneSelected);
    QCOMPARE(typedAtStart, QString());
    QVERIFY(stayedOpen);
    QCOMPARE(inCorpus, QStringList{"sub"});  // no text files
    QVERIFY(!newFolderShown);
  }

  // The file dialogs give every column the room its entries and its heading need: a
  // long name, sizes, types and dates. The corpus holds three texts, a profile with a
  // long name and a folder; `rows` of them match the dialog.
  void fileDialogsFitTheirColumns_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("rows");
    QTest::newRow("open, every file") << "open" << "Alle|*" << 5;
    QTest::newRow("save, profiles") << "save" << "Profile|*.dat" << 2;
    QTest::newRow("folder") << "folder" << "" << 1;
  }
  void fileDialogsFitTheirColumns() {
    QFETCH(QString, kind);
    QFETCH(QString, filter);
    QFETCH(int, rows);
    Write(corpus_ / "ein Profil mit einem recht langen Namen für die Spalte.dat", "x");
    fs::create_directories(corpus_ / "Unterordner");
    ForgetFileDialogState();
    QWidget owner;
    lexmora::QtDialogs dialogs(&owner);
    QStringList clipped;
    int rowsSeen = 0;
    bool systemDialog = false;
    WhenFileDialogOpens([&](QFileDialog& dialog) {
      systemDialog = dialog.findChild<QTreeView*>("treeView") == nullptr;
      if (QTreeView* view = ShowFolder(dialog, QString::fromStdString(corpus_.string()), rows)) {
        rowsSeen = view->model()->rowCount(view->rootIndex());
        QHeaderView* header = view->header();
        for (int column = 0; column < header->count(); ++column) {
          const int needed = std::max(ColumnWidthNeeded(*view, column), header->sectionSizeHint(column));
          if (header->sectionSize(column) < needed) {
            clipped << QString("%1: %2 < %3").arg(column).arg(header->sectionSize(column)).arg(needed);
          }
        }
      }
      dialog.reject();
    });
    const lexmora::FileDialog files{"Datei", "", filter.toStdString(), ""};
    if (kind == "open") {
      dialogs.ChooseFileToOpen(files);
    } else if (kind == "save") {
      dialogs.ChooseFileToSave(files);
    } else {
      dialogs.ChooseFolder("Verzeichnis auswählen:");
    }
    // The folder dialog is always Qt's own; Windows shows its own file dialogs.
    if (systemDialog && kind != "folder") QSKIP("the system's own file dialog sizes its columns itself");
    QVERIFY(rowsSeen > 0);
    QCOMPARE(clipped.join(", "), QString());
  }

  // Every column of the tag table can be dragged to another place, the first too.
  void tagTableColumnsCanBeDragged_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
  }
  void tagTableColumnsCanBeDragged() {
    QFETCH(int, column);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();
    form->PageControl1->setCurrentIndex(TForm1::kOptionsPage);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QHeaderView* header = form->ListView1->header();
    const int other = 1 - column;
    const auto middle = [&](int logical) {
      return QPoint(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
    };
    const QPoint from = middle(column);
    const QPoint to = middle(other) + QPoint(other > column ? header->sectionSize(other) / 3 : -header->sectionSize(other) / 3, 0);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(header->viewport(), from + (to - from) * step / 10);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(header->visualIndex(column), other);
  }

  // The file preview shows a text as the run reads it for the tagger, whatever its
  // encoding.
  void filePreviewDecodesAsTheRunDoes_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray ansi("Gr\xFC\xDF""e\r\nZeile \x80");
    QTest::newRow("UTF-8 without a mark") << QByteArray("Gr\xC3\xBC\xC3\x9F""e\r\nZeile \xE2\x82\xAC");
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F""e\nZeile \xE2\x82\xAC");
    QTest::newRow("ANSI") << ansi;
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar c : QString::fromUtf8("Grüße\rZeile €")) {
      utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    }
    QTest::newRow("UTF-16 with a mark") << utf16;
  }
  void filePreviewDecodesAsTheRunDoes() {
    QFETCH(QByteArray, bytes);
    Write(corpus_ / "a.txt", bytes.toStdString());
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    Select(*form, "a.txt");
    QVERIFY(PreviewDone(*form));
    QCOMPARE(form->Memo1->toPlainText(), QString::fromUtf8("Grüße\nZeile €"));
  }

  // A large text is read off the window's thread and put into Memo1 in parts, the event
  // loop running between them; a click on another file meanwhile (before the text is
  // read, while it is read, or while it is being added) shows that file and never the
  // first one's late text.
  void filePreviewLeavesTheWindowAnswering_data() {
    QTest::addColumn<QString>("secondClick");
    QTest::newRow("none") << "";
    QTest::newRow("before the large file is read") << "at once";
    QTest::newRow("while the large file is read") << "read";
    QTest::newRow("while its text is being added") << "added";
  }
  void filePreviewLeavesTheWindowAnswering() {
    QFETCH(QString, secondClick);
    std::string large;
    for (int line = 0; large.size() < (8u << 20); ++line) large += "Zeile " + std::to_string(line) + " der großen Datei\n";
    Write(corpus_ / "a.txt", large);
    Write(corpus_ / "b.txt", "klein\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    dialogs.shown.clear();
    QTextDocument& memo = *form->Memo1->document();
    const QString whole = QString::fromStdString(large).chopped(1);
    QSet<int> partsSeen;  // how much of the text a timer found in Memo1, while not all
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const int shown = memo.characterCount() - 1;
      if (shown > 0 && shown < whole.size()) partsSeen.insert(shown);
    });
    ticker.start();
    Select(*form, "a.txt");
    bool answeredBeforeRead = false;
    QTimer::singleShot(0, form.get(), [&] { answeredBeforeRead = memo.isEmpty(); });
    // Its beginning shows while the rest is read; more parts show once it is read whole.
    if (secondClick == "read") QVERIFY(QTest::qWaitFor([&] { return !partsSeen.isEmpty(); }, 60000));
    if (secondClick == "added") QVERIFY(QTest::qWaitFor([&] { return partsSeen.size() >= 2; }, 60000));
    int lateText = 0;  // changes after the second click that added text other than its file's
    if (!secondClick.isEmpty()) {
      const int atClick = memo.characterCount();
      QObject::connect(&memo, &QTextDocument::contentsChanged, form.get(), [&] {
        if (memo.characterCount() > atClick && memo.toPlainText() != "klein") ++lateText;
      });
      Select(*form, "b.txt");
    }
    QVERIFY(PreviewDone(*form));
    QVERIFY(answeredBeforeRead);
    if (secondClick.isEmpty()) {
      QVERIFY2(partsSeen.size() >= 2, "the text grew in one step after its beginning");
      QCOMPARE(memo.characterCount() - 1, whole.size());
      QVERIFY(form->Memo1->toPlainText() == whole);
    } else {
      QCOMPARE(form->Memo1->toPlainText(), QString("klein"));
      QCOMPARE(lateText, 0);
    }
    QVERIFY(Shown(dialogs).isEmpty());
  }

  // Closing the window while a large file is read: the read stops, and nothing it sends
  // reaches the window that is gone.
  void closingTheWindowDuringAFilePreview() {
    std::string large;
    for (int line = 0; large.size() < (8u << 20); ++line) large += "Zeile " + std::to_string(line) + "\n";
    Write(corpus_ / "a.txt", large);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->show();
    Select(*form, "a.txt");
    form->close();
    form.reset();
    QTest::qWait(10);
  }

  // A file that cannot be read when clicked: with no command running its error in a box
  // and Memo1 keeping its text; during a run its error in Memo1, as a box would hold the
  // run up. The run goes on all the same.
  void filePreviewOfAFileThatCannotBeRead_data() {
    QTest::addColumn<bool>("duringARun");
    QTest::newRow("no command") << false;
    QTest::newRow("during a run") << true;
  }
  void filePreviewOfAFileThatCannotBeRead() {
    QFETCH(bool, duringARun);
    ScriptedDialogs dialogs;
    auto form = OpenWithTemplate(dialogs, "slow_copy.cfg");
    Select(*form, "garten.txt");
    QVERIFY(PreviewDone(*form));
    const QString garten = form->Memo1->toPlainText();
    fs::remove(corpus_ / "regen.txt");
    dialogs.shown.clear();
    QStringList boxes = {"not sampled"};
    bool done = false, running = false;
    const auto click = [&] {
      Select(*form, "regen.txt");
      done = PreviewDone(*form);
      running = form->Running();
      boxes = Shown(dialogs);
    };
    const QString error = "Datei " + QString::fromStdString((corpus_ / "regen.txt").string()) + " kann nicht";
    if (duringARun) {
      dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
      QTimer::singleShot(300, form.get(), click);
      form->Button6->click();
      QVERIFY(done && running);
      QCOMPARE(boxes.size(), 1);  // the run's question only
      QVERIFY2(form->Memo1->toPlainText().startsWith(error), qPrintable(form->Memo1->toPlainText()));
      QVERIFY(Shown(dialogs).last().startsWith("information: Transfer successfull."));
    } else {
      click();
      QVERIFY(done);
      QCOMPARE(boxes.size(), 1);
      QVERIFY2(boxes.front().startsWith("failure: " + error), qPrintable(boxes.front()));
      QCOMPARE(form->Memo1->toPlainText(), garten);
    }
  }

  // During a run a click on a file shows it in Memo1 at once, and starts nothing.
  void filePreviewDuringARun() {
    ScriptedDialogs dialogs;
    auto form = OpenWithTemplate(dialogs, "slow_copy.cfg");
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    QString shownDuring;
    QTimer::singleShot(300, form.get(), [&] {
      Select(*form, "regen.txt");
      if (PreviewDone(*form) && form->Running()) shownDuring = form->Memo1->toPlainText();
    });
    form->Button6->click();
    QCOMPARE(shownDuring, QString::fromStdString(Read(corpus_ / "regen.txt")).remove(QChar(0xFEFF)).trimmed());
    QCOMPARE(Shown(dialogs).size(), 2);  // the question and the end box
  }

  // A name that is not UTF-8 (a Windows-1252 name on a UTF-8 system) is listed readably,
  // previewed and run under its own bytes, as the command line runs it.
  void fileNameInTheAnsiCodePage() {
    if (QSysInfo::kernelType() == "winnt") QSKIP("Windows gives every file name as Unicode");
    SaveSettings(LEXMORA_DEMO_TAGGER);
    const std::string name = "k\xE4se.txt";
    Write(corpus_ / name, "Der K\xE4se reift.\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    QCOMPARE(Listed(*form), (QStringList{"garten.txt", QString::fromUtf8("käse.txt"), "regen.txt", "termine.txt"}));
    Select(*form, QString::fromUtf8("käse.txt"));
    QVERIFY(PreviewDone(*form));
    QCOMPARE(form->Memo1->toPlainText(), QString::fromUtf8("Der Käse reift."));
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    form->Button6->click();
    const QStringList shown = Shown(dialogs);
    QCOMPARE(shown.size(), 2);  // no failure between the question and the end box
    const fs::path texts = shown.last().section(": ", 2).toStdString();
    const std::string date = texts.filename().string().substr(std::string("tagged_plaintext_").size());
    QVERIFY(Read(texts.parent_path() / ("tagged_cl_" + date) / name).starts_with("Der\tART\tdie\nK\xE4se\t"));
    QCOMPARE(Read(texts / ("tf_" + name)), std::string(" die K\xE4se reift ."));
  }

  // A folder label shows a long path cut in the middle, inside the window, and the whole
  // path as its tooltip; the commands read the whole path from it.
  void folderLabelsCutLongPathsInTheMiddle_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << "" << false;  // the root
    QTest::newRow("long") << QString(QString(40, 'a') + '/' + QString(40, 'b') + '/' + QString(40, 'c')) << true;
  }
  void folderLabelsCutLongPathsInTheMiddle() {
    QFETCH(QString, folder);
    QFETCH(bool, cut);
    const QString path = folder.isEmpty()
                             ? QDir::toNativeSeparators(QDir::rootPath())
                             : QString::fromStdString((corpus_ / folder.toStdString()).make_preferred().string());
    fs::create_directories(path.toStdString());
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->DirectoryListBox1->SetDirectory(path);
    emit form->DirectoryListBox1->DirectoryChanged();
    form->Button5->click();  // the target is the source folder, read from Label9
    for (lexmora::PathLabel* label : {form->Label9, form->Label16}) {
      QCOMPARE(label->text(), path);
      QCOMPARE(label->ShownText() != path, cut);
      QCOMPARE(label->toolTip(), cut ? path : QString());
      QVERIFY(label->geometry().right() < label->parentWidget()->width());
      if (cut) {
        QVERIFY(label->ShownText().startsWith(path.left(8)) && label->ShownText().endsWith(path.right(8)));
        QVERIFY(label->ShownText().contains(QChar(0x2026)));
      }
    }
  }

  // The window opens inside the screen's available area (the offscreen screen is
  // 800 x 600, and half that with QT_SCALE_FACTOR=2), and a screen too small for it
  // gets a smaller window whose pages scroll.
  void windowStaysOnTheScreen() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect available = form->screen()->availableGeometry();
    QVERIFY2(available.contains(form->frameGeometry()),
             qPrintable(QString("%1,%2 %3x%4").arg(form->x()).arg(form->y()).arg(form->width()).arg(form->height())));
    const bool fits = available.width() >= 666 && available.height() >= 541;
    QCOMPARE(form->size() == QSize(666, 541), fits);
    QTRY_COMPARE(PageScroller(*form, form->PageControl1->currentIndex()).horizontalScrollBar()->isVisible(), !fits);

    const QRect small(100, 50, 500, 400);
    const QMargins frame(4, 24, 4, 4);
    form->FitInto(small, frame);
    // The frame around the window's inner area: placed by that area, whatever the widget
    // believes its frame to be (pos() may not know a new frame yet).
    const QPoint corner = form->geometry().topLeft() - QPoint(frame.left(), frame.top());
    QVERIFY(small.contains(QRect(corner, form->size().grownBy(frame))));
    QCOMPARE(form->size(), QSize(492, 372));
    // The window manager has put the frame partly above the screen (as it does when it
    // frames a window placed at the screen's corner), and the widget has not heard of it
    // yet: the window is moved back all the same, its title bar in view.
    form->windowHandle()->setFramePosition(small.topLeft() - QPoint(frame.left(), frame.top()));
    form->FitInto(small, frame);
    QApplication::processEvents();
    QVERIFY2(small.contains(form->windowHandle()->framePosition()),
             qPrintable(QString("the frame at %1,%2").arg(form->windowHandle()->framePosition().x()).arg(
                 form->windowHandle()->framePosition().y())));
    // Each page scrolls to its far corner below the tab bar, which stays in view.
    QTabBar* tabBar = form->PageControl1->tabBar();
    for (int page : {TForm1::kSourcePage, TForm1::kOptionsPage, TForm1::kHelpPage}) {
      form->PageControl1->setCurrentIndex(page);
      QScrollBar* down = PageScroller(*form, page).verticalScrollBar();
      QTRY_VERIFY(down->isVisible());
      for (QScrollArea* area : form->findChildren<QScrollArea*>()) {
        if (!area->isAncestorOf(form->PageControl1->currentWidget()) && area != form->PageControl1->currentWidget()) continue;
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
      }
      QApplication::processEvents();
      QVERIFY(down->value() > 0);
      const QRect tabs(tabBar->mapTo(form.get(), QPoint()), tabBar->size());
      QVERIFY2(tabs.top() >= 0 && tabs.left() >= 0 && tabs.bottom() < form->height(),
               qPrintable(QString("page %1: the tab bar at %2,%3").arg(page).arg(tabs.x()).arg(tabs.y())));
    }
  }

  // Every box and dialog fits the available area of the screen it opens on, its buttons
  // in reach, on a small screen too (window_tests_scaled doubles the scale: 400 x 300).
  void dialogsFitTheScreen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString longPath = QDir::toNativeSeparators(QDir::rootPath()) + QString(60, 'a') + QDir::separator() +
                             QString(60, 'b') + QDir::separator() + "text.txt";
    QTest::newRow("folder") << "folder" << "";
    QTest::newRow("open") << "open" << "";
    QTest::newRow("save") << "save" << "";
    QTest::newRow("error naming a long path") << "error" << "Die Datei " + longPath + " fehlt.";
    // As deep as the system's paths go (about 3,000 characters): wider than a window may be.
    QString deepPath = QDir::toNativeSeparators(QDir::rootPath());
    for (int depth = 0; depth < 14; ++depth) deepPath += QString(200, QChar('a' + depth)) + QDir::separator();
    QTest::newRow("information naming a deep path")
        << "information" << "Transfer successfull. Rest of recombined corpus in: " + deepPath + "tagged_plaintext_1";
    QTest::newRow("information of many lines") << "information" << QString("Eine Zeile.\n").repeated(40);
    QTest::newRow("question") << "question" << "Tagging and recombining could take several minutes. Do you really want to proceed?";
  }
  void dialogsFitTheScreen() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    ForgetFileDialogState();
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    lexmora::QtDialogs dialogs(&owner);
    QStringList outside{"not shown"};
    WhenDialogOpens([&](QDialog& dialog) {
      QTest::qWait(100);
      // Windows shows its own file dialogs, which place themselves.
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      outside = files != nullptr && files->findChild<QTreeView*>("treeView") == nullptr ? QStringList() : OffScreen(dialog);
      dialog.reject();
      dialog.close();
    });
    const std::string text = message.toStdString();
    const lexmora::FileDialog file{"Datei", "", "Profile|*.dat", ""};
    if (kind == "folder") dialogs.ChooseFolder("Verzeichnis auswählen:");
    if (kind == "open") dialogs.ChooseFileToOpen(file);
    if (kind == "save") dialogs.ChooseFileToSave(file);
    if (kind == "error") dialogs.ShowError(text);
    if (kind == "information") dialogs.ShowInformation(text);
    if (kind == "question") dialogs.AskQuestion(text);
    QCOMPARE(outside.join("; "), QString());
  }

  // Enter and Return press the focused button of the window; in a box they press its
  // default button.
  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
  }
  void enterPressesTheFocusedButton() {
    QFETCH(int, key);
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    dialogs.shown.clear();
    form->Button3->setFocus();
    QTest::keyClick(form->Button3, Qt::Key(key));
    QCOMPARE(Shown(dialogs), QStringList{"plain: Please choose target directory!"});

    QWidget owner;
    lexmora::QtDialogs boxes(&owner);
    WhenBoxOpens([key](QMessageBox& box) { QTest::keyClick(&box, Qt::Key(key)); });
    QCOMPARE(int(boxes.AskQuestion("Weiter?")), int(BoxAnswer::kYes));
    WhenBoxOpens([key](QMessageBox& box) { QTest::keyClick(&box, Qt::Key(key)); });
    QCOMPARE(int(boxes.ShowPlain("Fertig.")), int(BoxAnswer::kOk));
  }

  // The statistics page shows what lexmora-cli stats counts of the same lists: a
  // recursive run's lists (its manifest names them, in subfolders) and a folder of lists
  // without a manifest (in and below it, a tag the table lacks among them), for each kind
  // of frequency list.
  void statisticsPageCountsAsTheCommandLine_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("run");
    for (const char* kind : lexmora::kFrequencyKinds) {
      QTest::newRow((std::string(kind) + ", a run").c_str()) << kind << true;
      QTest::newRow((std::string(kind) + ", a folder").c_str()) << kind << false;
    }
  }
  void statisticsPageCountsAsTheCommandLine() {
#ifndef LEXMORA_COMPARE_CLI
    QSKIP("the command line is not built for this system");
#else
    QFETCH(QString, kind);
    QFETCH(bool, run);
    fs::create_directories(corpus_ / "briefe");
    fs::copy_file(corpus_ / "regen.txt", corpus_ / "briefe" / "regen2.txt");
    const fs::path runLists = target_ / "tagged_cl_S";
    QCOMPARE(RunCli({"run", corpus_.string(), target_.string(), "--recursive", "--stamp", "S", "--tagger",
                     LEXMORA_DEMO_TAGGER}).first, 0);
    const fs::path lists = run ? runLists : target_ / "lists";
    if (!run) {
      fs::create_directories(lists / "sub");
      fs::copy_file(runLists / "garten.txt", lists / "garten.txt");
      fs::copy_file(runLists / "briefe" / "regen2.txt", lists / "sub" / "regen2.txt");
      Write(lists / "sub" / "alt.txt", "<p>\nda\tPROAV\tda\nK\xE4se\tNN\t<unknown>\nK\xE4se\tNN\tK\xE4se\n");
    }
    std::vector<std::string> words = {"stats", "--format", "json", "--by-text", "--top", "0", "--freq", kind.toStdString()};
    if (run) {
      words.insert(words.end(), {"--from-run", lists.string()});
    } else {
      words.insert(words.end(), {lists.string(), "--recursive"});
    }
    const auto [exitCode, out] = RunCli(words);
    QCOMPARE(exitCode, 0);
    const nlohmann::json json = nlohmann::json::parse(out);

    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    dialogs.shown.clear();  // the start-up's question for the tagger
    lexmora::StatisticsPage& page = *form->Statistics;
    QCOMPARE(form->PageControl1->indexOf(&page), form->PageControl1->count() - 1);
    page.FrequencyKind->setCurrentText(kind);
    page.OpenLists(lists.string());
    QTRY_VERIFY_WITH_TIMEOUT(!page.Counting(), 20000);
    QCOMPARE(Shown(dialogs), QStringList());

    const auto cells = [](const QTableView& view) {
      std::vector<std::vector<std::string>> rows;
      for (int row = 0; row < view.model()->rowCount(); ++row) {
        std::vector<std::string> line;
        for (int column = 0; column < view.model()->columnCount(); ++column) {
          line.push_back(view.model()->index(row, column).data().toString().toStdString());
        }
        rows.push_back(line);
      }
      return rows;
    };
    const auto number = [](const nlohmann::json& value) { return std::to_string(value.get<std::uint64_t>()); };
    const QString totals = page.TotalsLabel->text();
    for (const std::string& part : {"Texts: " + number(json["lists"]), "Tokens: " + number(json["tokens"]),
                                    "Types (" + kind.toStdString() + "): " + number(json["types"]["types"]),
                                    "Hapax: " + number(json["types"]["hapax"])}) {
      QVERIFY2(totals.contains(QString::fromStdString(part)), qPrintable(totals + " lacks " + QString::fromStdString(part)));
    }

    std::vector<std::vector<std::string>> tags;
    std::set<std::string> missing;
    for (const auto& entry : json["not_in_table"]) missing.insert(entry["tag"]);
    for (const auto& entry : json["tags"]) {
      tags.push_back({entry["tag"], number(entry["tokens"]), number(entry["unknown_lemmas"]),
                      missing.contains(entry["tag"]) ? "no" : "yes"});
    }
    std::vector<std::vector<std::string>> shownTags;
    for (const auto& row : cells(*page.TagsView)) shownTags.push_back({row[0], row[1], row[3], row[4].substr(0, row[4].find(':'))});
    QCOMPARE(shownTags, tags);
    QCOMPARE(page.MissingTagsLabel->isVisibleTo(&page), !missing.empty());

    std::vector<std::vector<std::string>> frequencies;
    for (const auto& entry : json["frequencies"]["entries"]) {
      if (kind == "lemma+tag") {
        frequencies.push_back({entry["lemma"], entry["tag"], number(entry["count"])});
      } else {
        frequencies.push_back({entry["text"], number(entry["count"])});
      }
    }
    std::vector<std::vector<std::string>> shownFrequencies;
    for (auto row : cells(*page.FrequencyView)) shownFrequencies.push_back({row.begin() + 1, row.end()});
    QCOMPARE(shownFrequencies, frequencies);

    // A folder's lists are named by the folder on the command line, below it on the page.
    const std::string prefix = run ? "" : lists.string() + "/";
    std::vector<std::vector<std::string>> texts;
    for (const auto& text : json["by_text"]) {
      texts.push_back({text["list"].get<std::string>().substr(prefix.size()), number(text["tokens"]),
                       number(text["types"]["types"]), number(text["types"]["hapax"]), number(text["unknown_lemmas"])});
    }
    std::vector<std::vector<std::string>> shownTexts;
    for (const auto& row : cells(*page.TextsView)) shownTexts.push_back({row[0], row[1], row[2], row[3], row[5]});
    QCOMPARE(shownTexts, texts);
#endif
  }

  // A run's list folder copied elsewhere still shows the run's lists (found by their
  // names below it); a run that deleted its lists shows that they are gone, with no box.
  void statisticsPageOfAMovedOrEmptiedRun_data() {
    QTest::addColumn<bool>("deleted");
    QTest::newRow("copied") << false;
    QTest::newRow("lists deleted") << true;
  }
  void statisticsPageOfAMovedOrEmptiedRun() {
#ifndef LEXMORA_COMPARE_CLI
    QSKIP("the command line is not built for this system");
#else
    QFETCH(bool, deleted);
    std::vector<std::string> words = {"run", corpus_.string(), target_.string(), "--recombine", "--stamp", "S",
                                      "--tagger", LEXMORA_DEMO_TAGGER};
    if (deleted) words.push_back("--delete-lists");
    QCOMPARE(RunCli(words).first, 0);
    fs::path lists = target_ / "tagged_cl_S";
    if (!deleted) {
      fs::copy(lists, target_ / "copy");
      fs::remove_all(lists);
      lists = target_ / "copy";
    }
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    dialogs.shown.clear();
    form->Statistics->OpenLists(lists.string());
    QTRY_VERIFY_WITH_TIMEOUT(!form->Statistics->Counting(), 20000);
    QCOMPARE(Shown(dialogs), QStringList());
    QCOMPARE(form->Statistics->Shown()->lists, deleted ? 0u : 3u);
    QCOMPARE(form->Statistics->TotalsLabel->text().contains("3 lists of the run no longer there"), deleted);
#endif
  }

  // The frequency list narrowed to a tag and searched (letter case aside); each table
  // copied as TSV and saved as TSV or CSV in UTF-8 with its mark.
  void statisticsPageFiltersCopiesAndSaves() {
    const fs::path lists = target_ / "lists";
    fs::create_directories(lists);
    Write(lists / "a.txt", "Die\tART\tdie\nK\xC3\xA4se\tNN\tK\xC3\xA4se\ndie\tPRELS\tdie\nsagt\tVVFIN\tsagen\n"
                           "\"a,b\"\tNN\ta,b\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    dialogs.shown.clear();  // the start-up's question for the tagger
    lexmora::StatisticsPage& page = *form->Statistics;
    page.FrequencyKind->setCurrentText("lemma");
    page.OpenLists(lists.string());
    QTRY_VERIFY_WITH_TIMEOUT(!page.Counting(), 20000);
    const auto shown = [&] {
      QStringList rows;
      for (int row = 0; row < page.FrequencyView->model()->rowCount(); ++row) {
        rows << page.FrequencyView->model()->index(row, 1).data().toString() + " " +
                    page.FrequencyView->model()->index(row, 2).data().toString();
      }
      return rows;
    };
    QCOMPARE(shown(), (QStringList{"die 2", "K\u00e4se 1", "a,b 1", "sagen 1"}));
    struct Case {
      QString tag, search;
      QStringList rows;
    };
    const Case cases[] = {
        {"PRELS", "", {"die 1"}},
        {"NN", "", {"K\u00e4se 1", "a,b 1"}},
        {"All tags", "K\u00c4", {"K\u00e4se 1"}},
        {"ART", "DI", {"die 1"}},
        {"VVFIN", "die", {}},
    };
    for (const Case& c : cases) {
      page.TagFilter->setCurrentText(c.tag);
      page.Search->setText(c.search);
      QCOMPARE(shown(), c.rows);
    }
    page.Search->clear();
    page.TagFilter->setCurrentIndex(0);

    page.Views->setCurrentIndex(1);
    page.CopyButton->click();
    QCOMPARE(QApplication::clipboard()->text(),
             QString("Rank\tLemma\tCount\n1\tdie\t2\n2\tK\u00e4se\t1\n3\ta,b\t1\n4\tsagen\t1\n"));
    dialogs.chosen = {(target_ / "f.tsv").string(), (target_ / "f.csv").string()};
    page.SaveTsvButton->click();
    page.SaveCsvButton->click();
    QCOMPARE(Read(target_ / "f.tsv"), "\xEF\xBB\xBFRank\tLemma\tCount\n1\tdie\t2\n2\tK\xC3\xA4se\t1\n3\ta,b\t1\n4\tsagen\t1\n");
    QCOMPARE(Read(target_ / "f.csv"), "\xEF\xBB\xBFRank,Lemma,Count\r\n1,die,2\r\n2,K\xC3\xA4se,1\r\n3,\"a,b\",1\r\n4,sagen,1\r\n");
    QCOMPARE(Shown(dialogs), (QStringList{"save: Save as TSV", "save: Save as CSV"}));

    // Tokens per tag sorted by count (ties as they were), and copied as shown.
    page.Views->setCurrentIndex(0);
    page.TagsView->sortByColumn(1, Qt::DescendingOrder);
    page.CopyButton->click();
    QCOMPARE(QApplication::clipboard()->text().section('\n', 1, 4),
             QString("NN\t2\t40.00 %\t0\tyes\nART\t1\t20.00 %\t0\tyes\nPRELS\t1\t20.00 %\t0\tyes\n"
                     "VVFIN\t1\t20.00 %\t0\tyes"));
  }

  // A newer count abandons the one under way, and a window closed while one runs closes.
  void statisticsPageCountsOffTheWindowsThread() {
    const fs::path lists = target_ / "lists";
    fs::create_directories(lists);
    std::string many;
    for (int line = 0; line < 200000; ++line) many += "Wort" + std::to_string(line % 5000) + "\tNN\tWort\n";
    for (int list = 0; list < 40; ++list) Write(lists / (std::to_string(list) + ".txt"), many);
    fs::create_directories(target_ / "small");
    Write(target_ / "small" / "a.txt", "Die\tART\tdie\n");
    {
      ScriptedDialogs dialogs;
      auto form = Open(dialogs);
      form->Statistics->OpenLists(lists.string());
      QVERIFY(form->Statistics->Counting());
      form->Statistics->OpenLists((target_ / "small").string());
      QTRY_VERIFY_WITH_TIMEOUT(!form->Statistics->Counting(), 20000);
      QCOMPARE(form->Statistics->Shown()->all.stats.total.tokens, 1u);
      QTest::qWait(50);  // what the abandoned count might still send
      QCOMPARE(form->Statistics->Shown()->all.stats.total.tokens, 1u);
      form->Statistics->OpenLists(lists.string());
    }
    QTest::qWait(50);  // nothing is sent to the closed window
  }

  // A box is wide enough for its title beside a title bar's icon and buttons, however
  // short its message.
  void boxesAreWideEnoughForTheirTitle_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"plain", "information", "question", "error"}) QTest::newRow(kind) << kind;
  }
  void boxesAreWideEnoughForTheirTitle() {
    QFETCH(QString, kind);
    QWidget owner;
    lexmora::QtDialogs dialogs(&owner);
    int width = 0;
    QString title;
    WhenBoxOpens([&](QMessageBox& box) {
      width = box.width();
      title = box.windowTitle();
      box.close();
    });
    if (kind == "plain") dialogs.ShowPlain("No settings to save.");
    if (kind == "information") dialogs.ShowInformation("Ja.");
    if (kind == "question") dialogs.AskQuestion("Ja?");
    if (kind == "error") dialogs.ShowError("Nein.");
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    QVERIFY2(width >= titleWidth + 100, qPrintable(QString("%1 for a title of %2").arg(width).arg(titleWidth)));
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
