#pragma once
// Conversions between the core's texts and QString.
#include <QString>
#include <string>

#include "platform/code_page.h"

namespace lexmora {

inline QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }
// ANSI bytes (tags, tagged lists, source texts) for display and back.
inline QString FromAnsi(const std::string& ansi) { return FromUtf8(Utf8FromAnsi(ansi)); }
inline std::string ToAnsi(const QString& text) { return AnsiFromUtf8(ToUtf8(text)); }

}  // namespace lexmora
