#pragma once

class QCoreApplication;
class QString;

namespace appstart {

// Qt's own texts (the edit boxes' context menus, the message boxes' buttons)
// in Russian, from Qt's qtbase catalogue: the windows are Russian whatever
// the user's locale. Returns false, and those texts stay English, when the
// catalogue is not installed (Debian package qt6-translations-l10n).
bool installQtRussian(QCoreApplication &application);

// Where the catalogue is looked for.
QString qtTranslationsDirectory();

} // namespace appstart
