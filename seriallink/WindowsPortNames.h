#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace seriallink {

// The Windows rule of port names, apart from the registry that feeds it:
// "COMn" (any case, n from 1 without leading zeros) names the device
// "\\.\COMn"; any other name only when it is one of `serialPorts` (the names
// Windows lists as serial ports, compared without regard to case) and holds
// nothing but printable ASCII without '\', '/' or ':'. Everything else, "NUL",
// "LPT1", "C:\ab", "..\x", names nothing.
std::optional<QByteArray> windowsPortDevice(const QString &portName, const QStringList &serialPorts);

// The port name a device path of the command line names ("\\.\COM3" ->
// "COM3"), or nothing when the text is no such path.
std::optional<QString> portNameOfWindowsDevice(const QString &devicePath);

// "COM3" -> 3; nothing for a name that is not COMn as above.
std::optional<int> windowsComNumber(const QString &portName);

} // namespace seriallink
