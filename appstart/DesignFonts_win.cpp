/*
 * Registers each .ttf file in the fonts folder beside the executable with Qt; without such files
 * the loop does nothing.
 */
#include "appstart/DesignFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace appstart {

void loadDesignFonts()
{
    // applicationDirPath needs the application object, so that must exist first.
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
}

} // namespace appstart
