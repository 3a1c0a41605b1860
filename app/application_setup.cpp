#include "application_setup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/error.h"
#include "qt_text.h"

namespace lexmora {

void SetUpApplication(const std::filesystem::path& programFolder) {
  // A narrow 8-point sans serif.
  QFont font("Liberation Sans");
  font.setPointSize(8);
  QApplication::setFont(font);
  // Qt's own path depends on how that Qt was built and where its library lies, which a
  // copied program cannot rely on.
  auto* qtGerman = new QTranslator(qApp);
  if (qtGerman->load("qtbase_de", FromUtf8(Utf8Path(programFolder / "translations"))) ||
      qtGerman->load("qtbase_de", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(qtGerman);
  }
}

}  // namespace lexmora
