// lexmora: the desktop program.
#include <QApplication>

#include "application_setup.h"
#include "platform/process.h"
#include "qt_dialogs.h"
#include "tform1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(lexmora::kApplicationTitle);
  lexmora::SetUpApplication(lexmora::ProgramFolder());
  lexmora::QtDialogs dialogs;
  lexmora::TForm1 form(dialogs, lexmora::ProgramFolder());
  dialogs.SetOwner(&form);
  form.show();
  return QApplication::exec();
}
