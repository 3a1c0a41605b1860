// lexmora: the desktop program.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/process.h"
#include "qt_dialogs.h"
#include "tform1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(lexmora::kApplicationTitle);
  // The layout's widths were made for a narrow 8-point sans serif.
  QFont font("Liberation Sans");
  font.setPointSize(8);
  QApplication::setFont(font);
  // Qt's own dialogs and buttons in German.
  QTranslator qtGerman;
  if (qtGerman.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtGerman);
  }
  lexmora::QtDialogs dialogs;
  lexmora::TForm1 form(dialogs, lexmora::ProgramFolder());
  dialogs.SetOwner(&form);
  form.show();
  return QApplication::exec();
}
