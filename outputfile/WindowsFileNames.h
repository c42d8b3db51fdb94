#pragma once

#include <QString>

namespace outputfile {

// What a path names on Windows before the file system is asked: a device
// answers to its reserved name in every folder and with any extension
// ("NUL", "C:\x\nul.csv", "com1.txt", "CON"), and a path in the device
// namespace ("\\.\COM3", "\\.\pipe\x") names a device too.
enum class WindowsName {
    File, // a file path, to be looked at in the file system
    Null, // NUL: written in place, the bytes go nowhere
    Console, // CON: written in place, to the console
    Device, // any other device (COM1, LPT1, AUX, PRN, CONIN$, the device namespace): never written
};

WindowsName windowsNameOf(const QString &path);

// The folder a path's last name is in ("C:\a\b.csv" -> "C:\a"), empty for a
// bare name; and that last name.
QString windowsFolderOf(const QString &path);
QString windowsFileNameOf(const QString &path);

} // namespace outputfile
