#pragma once
// The window's own texts: the built-in short guide (Help page), the About page and the
// note on the tagger (Controls page).

namespace lexmora {

extern const char* const kHelpGuideHtml;
extern const char* const kAboutText;
extern const char* const kLicenceText;
extern const char* const kTaggerNote;

}  // namespace lexmora
