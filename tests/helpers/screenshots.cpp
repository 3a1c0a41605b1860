// Saves a PNG of every visible page of the window: screenshots OUTPUT_FOLDER [PROGRAM_FOLDER]
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include "scripted_dialogs.h"
#include "tform1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) return 2;
  QFont font("Liberation Sans");
  font.setPointSize(8);
  QApplication::setFont(font);
  const QString output = argv[1];
  lexmora::test::ScriptedDialogs dialogs;
  lexmora::TForm1 form(dialogs, argc > 2 ? argv[2] : ".");
  form.RadioButton2->setChecked(true);
  form.show();
  const char* const names[] = {"source", "lists", "options", "controls", "help", "about"};
  QTimer::singleShot(500, [&] {
    for (int page = 0; page < 6; ++page) {
      if (page == lexmora::TForm1::kListsPage) continue;
      form.PageControl1->setCurrentIndex(page);
      QApplication::processEvents();
      form.grab().save(output + "/page-" + QString::number(page) + "-" + names[page] + ".png");
    }
    QApplication::quit();
  });
  return QApplication::exec();
}
