#pragma once
// A small reader of rich text format for the help file: paragraphs, bold, italic,
// underline, font sizes, \'hh and \uN characters; groups it does not know are skipped.
#include <QTextDocument>
#include <string_view>

namespace lexmora {

// Replaces the document's content with the text. Throws Error when the bytes are not
// rich text.
void LoadRtf(std::string_view rtf, QTextDocument& document);

}  // namespace lexmora
