// The window's tagger commands: the preview, the choice of the tagger and the check of
// its installation.
#include "platform/process.h"
#include "tagging/paths.h"
#include "tagging/tagger_batch.h"
#include "outputs_page.h"
#include "tform1_hosts.h"

namespace lexmora {

void TForm1::Button24Click() {
  RunCommand(Command::kPreview, [this] {
    PreviewWindowHost host(*this);
    RunPreview(RunInputs(), WorkFolder(programFolder_), host);
  });
}

void TForm1::Button7Click() {
  const FileDialog od{"Datei wählen...", "", ExecutableFilter(), TaggerDefaultExtension()};
  const std::string name = dialogs_.ChooseFileToOpen(od).value_or("");
  if (IsExistingFile(name)) {
    Edit1->setText(FromUtf8(name));
  } else {
    dialogs_.ShowPlain("Datei " + name + " konnte nicht gefunden werden.");
  }
  DirectoryListBox1->Refresh();
  DirectoryListBox1Change();
  Button16Click();
}

void TForm1::Button10Click() {
  RunCommand(Command::kCheck, [this] {
    CheckHost host(*this);
    CheckInstallation(ToUtf8(Edit1->text()), ToUtf8(ComboBox7->currentText()), TemplatePath(), SystemPerlPlaces(),
                      host);
  });
}

// The dialog opens where the template in use lies, so that the shipped ones are at hand.
void TForm1::ChooseTemplateClick() {
  const FileDialog dialog{"Vorlage wählen...", Utf8Path(TemplatePath()), "Vorlagen|*.cfg", ".cfg"};
  const std::optional<std::string> chosen = dialogs_.ChooseFileToOpen(dialog);
  if (!chosen) return;
  if (!IsExistingFile(*chosen)) {
    dialogs_.ShowPlain("Datei " + *chosen + " konnte nicht gefunden werden.");
    return;
  }
  ShowTemplate(*chosen);
  SaveRunChoices(Outputs->Choices());
}

void TForm1::DefaultTemplateClick() {
  ShowTemplate("");
  SaveRunChoices(Outputs->Choices());
}

}  // namespace lexmora
