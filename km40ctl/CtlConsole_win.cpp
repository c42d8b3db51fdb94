/*
 * Sets the console's input and output to UTF-8 and Qt's logging to stderr.
 */
#include "km40ctl/CtlConsole.h"

#include <QByteArray>

#include <windows.h>

namespace km40ctl {

void prepareConsole()
{
    ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCP(CP_UTF8);
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
}

} // namespace km40ctl
