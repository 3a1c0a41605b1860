#pragma once
// What the program sets up before it shows its window, and the pictures of it too.
#include <filesystem>

namespace lexmora {

// The font the layout's widths were made for, and Qt's own dialogs and buttons in German:
// from the "translations" folder in the program's folder, where the Windows packages put
// them, else from Qt's own translations (a Linux package's /usr/share/qt6/translations).
// Needs the application object.
void SetUpApplication(const std::filesystem::path& programFolder);

}  // namespace lexmora
