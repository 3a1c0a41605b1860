// lexmora: the desktop program.
#include <QApplication>
#include <QIcon>

#include "application_setup.h"
#include "platform/process.h"
#include "qt_dialogs.h"
#include "tform1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(lexmora::kApplicationTitle);
  // The desktop file's name ties the window to its menu entry and icon (Wayland).
  QApplication::setDesktopFileName("lexmora");
  QIcon icon;
  for (const char* picture : {":/icons/lexmora-48.png", ":/icons/lexmora-256.png"}) icon.addFile(picture);
  QApplication::setWindowIcon(icon);
  lexmora::SetUpApplication(lexmora::ProgramFolder());
  lexmora::QtDialogs dialogs;
  lexmora::TForm1 form(dialogs, lexmora::ProgramFolder());
  dialogs.SetOwner(&form);
  form.show();
  return QApplication::exec();
}
