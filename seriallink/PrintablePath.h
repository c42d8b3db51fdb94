#pragma once

#include <QByteArray>
#include <QString>

namespace seriallink {

// A path as bytes, made safe to print on a terminal: valid UTF-8 stays as it
// is, control characters (C0, DEL, C1) and backslashes are escaped ("\x1b",
// "\\"; not on Windows, where backslashes only separate folders), so are the
// marks that turn text around or break the line ("\u202e"), and each byte
// that is not part of valid UTF-8 is shown as "\xNN".
QString printablePath(const QByteArray &path);

// A message made one line that acts on nothing: the same escapes for control
// characters and the marks that turn or break the line, but backslashes
// stay as they are, so that a path made printable in it reads as before.
QString printableLine(const QString &text);

} // namespace seriallink
