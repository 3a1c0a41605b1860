// lexmora: the desktop program.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/error.h"
#include "platform/process.h"
#include "qt_dialogs.h"
#include "qt_text.h"
#include "tform1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(lexmora::kApplicationTitle);
  // The layout's widths were made for a narrow 8-point sans serif.
  QFont font("Liberation Sans");
  font.setPointSize(8);
  QApplication::setFont(font);
  // Qt's own dialogs and buttons in German: from the "translations" folder beside the
  // program, where the Windows packages put them, else from Qt's own translations (a
  // Linux package's /usr/share/qt6/translations). Qt's own path depends on how that Qt
  // was built and where its library lies, which a copied program cannot rely on.
  QTranslator qtGerman;
  const QString ownTranslations =
      lexmora::FromUtf8(lexmora::Utf8Path(lexmora::ProgramFolder() / "translations"));
  if (qtGerman.load("qtbase_de", ownTranslations) ||
      qtGerman.load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtGerman);
  }
  lexmora::QtDialogs dialogs;
  lexmora::TForm1 form(dialogs, lexmora::ProgramFolder());
  dialogs.SetOwner(&form);
  form.show();
  return QApplication::exec();
}
