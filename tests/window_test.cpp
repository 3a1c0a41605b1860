// The window driven as a user would, with boxes and dialogs answered from a script.
#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QMessageBox>

#include "platform/error.h"
#include "qt_dialogs.h"
#include "scripted_dialogs.h"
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
  void Click(TForm1& form, const QString& tag, bool twice = false) {
    form.ListView1->setCurrentItem(Row(form, tag));
    twice ? form.ListView1DblClick() : form.ListView1Click();
  }

 private slots:
  void init() {
    QVERIFY(temp_.isValid());
    const fs::path root = temp_.path().toStdString();
    fs::remove_all(root / "program");
    program_ = root / "program";
    corpus_ = root / "corpus";
    target_ = root / "target";
    fs::create_directories(program_);
    fs::create_directories(target_);
    fs::remove_all(corpus_);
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
    QCOMPARE(form->filelist->Names(), (QStringList{"garten.txt", "regen.txt", "termine.txt"}));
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

    form->DirectoryListBox1->SetDirectory("/");
    emit form->DirectoryListBox1->DirectoryChanged();
    form->Button5->click();
    QCOMPARE(form->Label16->text(), QString("/"));
  }

  void corpusRunFromTheWindow() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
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
                                             QString::fromStdString(corpus_.string()) + "/tagged_plaintext_"));
    const QString texts = Shown(dialogs).last().section(": ", 2);
    QVERIFY(Read(texts.toStdString() + "/tf_garten.txt").starts_with(" die Katze schlafen"));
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
    SaveSettings(LEXMORA_DEMO_TAGGER);
    Write(program_ / "batchvorl_g.cfg", "sleep 1\ncat %1 > %2\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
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

  // Closing the window during a run: the file in hand is finished, no end box, then the
  // window closes.
  void closeDuringARunEndsAfterTheFileInHand() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    Write(program_ / "batchvorl_g.cfg", "sleep 1\ncat %1 > %2\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->show();
    form->Label16->setText(QString::fromStdString(target_.string()));
    dialogs.answers = {BoxAnswer::kYes};
    QTimer::singleShot(300, form.get(), [&] { form->close(); });
    form->Button6->click();
    QVERIFY(!form->isVisible());
    QCOMPARE(Shown(dialogs).size(), 1);  // the question only
    QCOMPARE(form->Memo3->toPlainText().split('\n').size(), 1);
    QVERIFY(Read(form->Memo3->toPlainText().toStdString()).size() > 100);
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

  // A tagger that fails: the run goes on, one error box names the files before the end
  // box, and the preview shows the tagger's words.
  void failingTaggerIsReported() {
    SaveSettings(LEXMORA_DEMO_TAGGER);
    Write(program_ / "batchvorl_g.cfg", "echo kein Lexikon >&2\nexit 3\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    form->RadioButton2->click();
    dialogs.shown.clear();
    dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kClosed};
    form->Button6->click();
    const QStringList shown = Shown(dialogs);
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[1], QString("error: 3 files failed and were left out:\n"
                               "garten.txt: the tagger ended with exit code 3\n"
                               "regen.txt: the tagger ended with exit code 3\n"
                               "termine.txt: the tagger ended with exit code 3\n\n"
                               "The tagger's words for garten.txt:\nkein Lexikon"));
    QVERIFY(shown[2].startsWith("information: Transfer successfull."));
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
    SaveSettings(LEXMORA_DEMO_TAGGER);
    Write(program_ / "batchvorl_g.cfg", "sleep 1\ncat %1 > %2\n");
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->Label16->setText(QString::fromStdString(target_.string()));
    bool handledDuringRun = false;
    QTimer::singleShot(300, form.get(), [&] {
      handledDuringRun = form->Running() && form->Button1->isEnabled();
      form->Button1->click();
    });
    form->Button6->click();
    QVERIFY(handledDuringRun);
    QVERIFY(Shown(dialogs).last().startsWith("information: Transfer canceled. Recombined corpus in: "));
    QCOMPARE(form->Memo3->toPlainText().split('\n').size(), 1);
  }

  void zzExploreFocus() {
    ScriptedDialogs dialogs;
    auto form = Open(dialogs);
    form->RadioButton2->click();
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->PageControl1->setCurrentIndex(TForm1::kOptionsPage);
    form->PageControl1->tabBar()->setFocus(Qt::TabFocusReason);
    qDebug() << QApplication::style()->name() << form->RadioButton1->focusPolicy() << form->RadioButton2->focusPolicy() << form->RadioButton1->isChecked();
    for (int i = 0; i < 22; ++i) {
      QWidget* w = QApplication::focusWidget();
      qDebug() << i << (w ? w->metaObject()->className() : "-") << (w ? w->objectName() : "") << (w && w->parentWidget() ? w->parentWidget()->objectName() : "");
      QTest::keyClick(w, Qt::Key_Backtab);
    }
    QWidget* w = form.get();
    do {
      if (w->focusPolicy() != Qt::NoFocus || w->objectName().startsWith("Radio")) qDebug() << "chain" << w->focusPolicy() << w->metaObject()->className() << w->objectName() << w->isVisibleTo(form.get()) << w->isEnabled() << (w->focusProxy() ? w->focusProxy()->objectName() : QString());
      w = w->nextInFocusChain();
    } while (w != form.get());
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
