#pragma once
// Conversions between the core's texts and QString.
#include <QDir>
#include <QString>
#include <string>

#include "platform/code_page.h"

namespace lexmora {

inline QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }
inline std::string ToUtf8(const QString& text) { return text.toStdString(); }
// A path from Qt (which writes "/" on every system) in the system's own form, as the
// core takes paths: on Windows with "\\".
inline QString NativePathOf(const QString& path) { return QDir::toNativeSeparators(path); }
// ANSI bytes (tags, tagged lists, source texts) for display and back.
inline QString FromAnsi(const std::string& ansi) { return FromUtf8(Utf8FromAnsi(ansi)); }
inline std::string ToAnsi(const QString& text) { return AnsiFromUtf8(ToUtf8(text)); }

}  // namespace lexmora
