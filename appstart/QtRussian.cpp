/*
 * Loads qtbase_ru from Qt's translations directory and installs it on the application.
 */
#include "appstart/QtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace appstart {

QString qtTranslationsDirectory()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool installQtRussian(QCoreApplication &application)
{
    // The application is the parent because installTranslator takes no ownership, and the
    // translator must live as long as it is installed.
    auto *translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ru"), qtTranslationsDirectory())) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace appstart
