// Port names on Windows: COMn, or a name Windows lists as a serial port.
#include "seriallink/PortNames.h"

#include "seriallink/WindowsPortNames.h"
#include "seriallink/WindowsSerialPorts.h"

#include <windows.h>

namespace seriallink {

std::optional<QString> resolvePortName(const QString &portName)
{
    const std::optional<QByteArray> device = resolvePortPath(portName);
    return device ? std::optional<QString>(QString::fromLatin1(*device)) : std::nullopt;
}

std::optional<QByteArray> resolvePortPath(const QString &portName)
{
    // The registry is read only for names that are no COMn.
    if (windowsComNumber(portName))
        return windowsPortDevice(portName, {});
    return windowsPortDevice(portName, listedSerialPorts());
}

std::optional<QByteArray> resolvePortOrDevicePath(const QString &nameOrPath)
{
    // A device path is cut back to its name and resolved anew, so it has to pass the same rule as
    // a typed name.
    if (const std::optional<QString> name = portNameOfWindowsDevice(nameOrPath))
        return resolvePortPath(*name);
    return resolvePortPath(nameOrPath);
}

bool deviceExists(const QByteArray &devicePath)
{
    return !deviceBehind(devicePath).startsWith("\\\\.\\");
}

QByteArray deviceBehind(const QByteArray &devicePath)
{
    const std::optional<QString> name = portNameOfWindowsDevice(QString::fromLatin1(devicePath));
    if (!name)
        return devicePath;
    wchar_t target[1024];
    // The lookup wants the bare name, without \\.\, and returns 0 on failure, a too small buffer
    // included. On success the buffer holds a list of strings, and reading up to the first NUL
    // takes the current mapping.
    if (::QueryDosDeviceW(reinterpret_cast<const wchar_t *>(name->utf16()), target, DWORD(std::size(target))) == 0)
        return devicePath;
    return QString::fromWCharArray(target).toUtf8();
}

} // namespace seriallink
