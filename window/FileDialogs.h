#pragma once

#include <QString>

class QWidget;

namespace spectrum {

// Qt's file dialogs, as every window opens them. Qt's dialogs keep a
// settings file of their own (QtProject.conf in the user's configuration
// folder, written under the lock file QtProject.conf.lock beside it). Where
// either is no readable settings file (isReadableSettingsFile()), the
// dialogs are kept off both for as long as that lasts and remember nothing:
// a FIFO there would block the window when the dialog opens, a folder at
// the lock's place when it closes.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter);
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &filter);

} // namespace spectrum
