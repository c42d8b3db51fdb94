#pragma once

#include <QString>

namespace window {

// A settings file is a few lines of text; none of ours or Qt's comes near.
inline constexpr qint64 MaxSettingsFileBytes = 64 * 1024;

// Whether the file at `path` may be read as settings: absent, or a regular
// file (links followed) of at most MaxSettingsFileBytes. Anything else is
// passed over, as if it were not there: a FIFO would block its reader for
// good, a device or a huge file would exhaust it.
bool isReadableSettingsFile(const QString &path);

} // namespace window
