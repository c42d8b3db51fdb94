#include "window/ExportFolder.h"

#include "outputfile/OutputFile.h"
#include "window/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <utility>

namespace window {

namespace {

// Each use's group in the settings file, in the order they are written.
const char *const Groups[] = {"Export", "Recording"};

const char *groupOf(ExportFolder::Use use)
{
    return Groups[use == ExportFolder::Use::Exports ? 0 : 1];
}

QString folderKey(const char *group)
{
    return QString::fromLatin1(group) + QStringLiteral("/folder");
}

// A value in double quotes as QSettings reads it back: commas, semicolons,
// equals signs and leading spaces stay part of the text.
QByteArray quotedIniValue(const QString &value)
{
    QByteArray quoted("\"");
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '"':
        case '\\':
            quoted += '\\';
            quoted += c;
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            quoted += c;
        }
    }
    return quoted + '"';
}

} // namespace

ExportFolder::ExportFolder(QString settingsPath, Use use)
    : settingsPath_(std::move(settingsPath))
    , use_(use)
{}

QString ExportFolder::defaultSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/export.ini");
}

QString ExportFolder::folder() const
{
    if (!isReadableSettingsFile(settingsPath_))
        return QDir::homePath();
    const QSettings settings(settingsPath_, QSettings::IniFormat);
    const QString remembered = settings.value(folderKey(groupOf(use_))).toString();
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return QDir::homePath();
}

bool ExportFolder::remember(const QString &filePath) const
{
    const QString folder = QFileInfo(filePath).absolutePath();
    // Written only where a settings file may stand: a FIFO or a device put
    // in its place is left alone, never written to.
    const QFileInfo existing(settingsPath_);
    if (existing.exists() && !existing.isFile())
        return false;
    if (!QDir().mkpath(existing.absolutePath()))
        return false;
    // The other use's folder stays as it was remembered.
    QByteArray contents;
    for (const char *group : Groups) {
        QString value = folder;
        if (group != groupOf(use_)) {
            if (!isReadableSettingsFile(settingsPath_))
                continue;
            value = QSettings(settingsPath_, QSettings::IniFormat).value(folderKey(group)).toString();
            if (value.isEmpty())
                continue;
        }
        contents += '[' + QByteArray(group) + "]\nfolder=" + quotedIniValue(value) + '\n';
    }
    QString error;
    return outputfile::writeWholeFile(settingsPath_, contents, &error);
}

} // namespace window
