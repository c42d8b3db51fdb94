#include "window/FileDialogs.h"

#include "window/SettingsFile.h"

#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>

namespace spectrum {

namespace {

// Points Qt's own settings, which its dialogs read and write, at a folder
// that cannot exist (nothing is read, nothing written) while their file in
// the user's folder is no settings file, and back once it is one again.
void keepQtSettingsSafe()
{
    static bool keptOff = false;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString file = folder + QStringLiteral("/QtProject.conf");
    const bool safe = isReadableSettingsFile(file) && isReadableSettingsFile(file + QStringLiteral(".lock"));
    if (safe == !keptOff)
        return;
    // /dev/null is no folder: a settings file below it is never there and cannot be made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, safe ? folder : QStringLiteral("/dev/null"));
    keptOff = !safe;
}

} // namespace

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)
{
    keepQtSettingsSafe();
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString askOpenFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    keepQtSettingsSafe();
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

} // namespace spectrum
