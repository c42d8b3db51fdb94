// A port claimed on Windows: the exclusive open of its device name, and the
// port's mark, a named mutex that the KM40 programs hold while they have the
// port. Windows itself refuses a second opener of a serial port; the mark
// keeps the programs out of each other's port also where a driver (wine, some
// virtual COM port drivers) lets a second opener in.
#include "seriallink/PortClaim.h"

#include "seriallink/WindowsHandle.h"
#include "usertext/WindowsErrorText.h"

#include <windows.h>

namespace seriallink {

namespace {

PortStatus refused(OpenRefusal refusal, const QString &detail)
{
    PortStatus status;
    status.refusal = refusal;
    status.detail = detail;
    return status;
}

PortStatus refusalForOpenError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return refused(OpenRefusal::Missing, QStringLiteral("no such port"));
    // A serial port that another program has open answers "access denied".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return refused(OpenRefusal::Busy, QStringLiteral("in use by another program"));
    default:
        return refused(OpenRefusal::Missing, usertext::windowsErrorText(error));
    }
}

// "\\.\COM3" -> "Global\km40-port-COM3": one name per port for every session.
std::wstring markName(const QByteArray &devicePath)
{
    QString port = QString::fromLatin1(devicePath);
    if (port.startsWith(QLatin1String("\\\\.\\")))
        port = port.mid(4);
    return (QStringLiteral("Global\\km40-port-") + port.toUpper()).toStdWString();
}

} // namespace

PortClaim::PortClaim() = default;

PortClaim::~PortClaim()
{
    release();
}

OpenRefusal PortClaim::claim(const QByteArray &devicePath, const DeviceHolderSnapshot *holders)
{
    release();
    status_ = openChecked(devicePath, true, holders);
    if (status_.refusal != OpenRefusal::None)
        release();
    return status_.refusal;
}

PortStatus PortClaim::probe(const QByteArray &devicePath, const DeviceHolderSnapshot *holders)
{
    PortClaim probing;
    const PortStatus found = probing.openChecked(devicePath, false, holders);
    probing.release();
    return found;
}

PortStatus PortClaim::openChecked(const QByteArray &devicePath, bool keep, const DeviceHolderSnapshot *holders)
{
    Q_UNUSED(holders); // Windows names no holder of a port
    const HANDLE mark = ::CreateMutexW(nullptr, FALSE, markName(devicePath).c_str());
    const DWORD markError = ::GetLastError();
    portMark_ = handleNumber(mark);
    if (!mark || markError == ERROR_ALREADY_EXISTS)
        return refused(OpenRefusal::Busy, QStringLiteral("in use by another KM40 program"));

    const HANDLE port =
        ::CreateFileA(devicePath.constData(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return refusalForOpenError(::GetLastError());
    fd_ = handleNumber(port);
    if (::GetFileType(port) != FILE_TYPE_CHAR)
        return refused(OpenRefusal::NotATerminal, QStringLiteral("not a serial port"));
    if (!keep) {
        // Windows tells no holder of a port without an open: a probe opens
        // it, and drops the modem lines that a driver may raise on an open
        // at once, as the claim's line settings do (DTR and RTS held low).
        ::EscapeCommFunction(port, CLRDTR);
        ::EscapeCommFunction(port, CLRRTS);
    }
    return PortStatus{};
}

void PortClaim::refreshLock() {}

void PortClaim::release()
{
    if (fd_ >= 0)
        ::CloseHandle(windowsHandle(fd_));
    fd_ = -1;
    if (portMark_ >= 0)
        ::CloseHandle(windowsHandle(portMark_));
    portMark_ = -1;
}

} // namespace seriallink
