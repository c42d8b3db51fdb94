/*
 * Checks only existence, type and size, and never opens the file itself.
 */
#include "window/SettingsFile.h"

#include <QFileInfo>

namespace window {

bool isReadableSettingsFile(const QString &path)
{
    const QFileInfo file(path);
    return !file.exists() || (file.isFile() && file.size() <= MaxSettingsFileBytes);
}

} // namespace window
