#include "application_setup.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/error.h"
#include "qt_text.h"

namespace lexmora {

void SetUpApplication(const std::filesystem::path& programFolder) {
  // A narrow 8-point sans serif; where it is missing (Windows without it), Windows' own
  // dialog font of about the same widths.
  QFont font;
  font.setFamilies({"Liberation Sans", "Tahoma"});
  font.setPointSize(8);
  // On Windows the font is drawn by DirectWrite, at the widths it was designed with: the
  // system's older drawing fits each letter to whole pixels, which spaces letters apart
  // ("Program m"), and finds no bold face for some families (the headings of the help).
  if (QGuiApplication::platformName() == "windows") font.setHintingPreference(QFont::PreferVerticalHinting);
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
