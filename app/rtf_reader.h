#pragma once
// A small reader of rich text format for the help file: paragraphs, bold, italic,
// underline, font sizes, fonts of fixed pitch, \'hh and \uN characters; groups it does not
// know are skipped.
#include <QTextDocument>
#include <string_view>

namespace lexmora {

// A family of fixed pitch that the system has, for texts whose columns must line up.
QString FixedPitchFamily();

// Replaces the document's content with the text. Throws Error when the bytes are not
// rich text.
void LoadRtf(std::string_view rtf, QTextDocument& document);

}  // namespace lexmora
