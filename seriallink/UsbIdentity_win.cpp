// The USB identity of a port on Windows, from the properties Windows keeps of
// the port's device (SetupAPI): the hardware id "USB\VID_0483&PID_5740", the
// device's manufacturer and description, and the serial number, which is the
// last part of the USB device's instance id ("USB\VID_0483&PID_5740\0042").
#include "seriallink/UsbIdentity.h"

#include "seriallink/WindowsPortNames.h"

#include <QRegularExpression>

#include <vector>

// clang-format off
#include <windows.h>
#include <cfgmgr32.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

namespace seriallink {

namespace {

QString registryProperty(HDEVINFO devices, SP_DEVINFO_DATA &device, DWORD property)
{
    DWORD type = 0;
    DWORD bytes = 0;
    ::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, nullptr, 0, &bytes);
    if (bytes == 0)
        return QString();
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!::SetupDiGetDeviceRegistryPropertyW(devices, &device, property, &type, reinterpret_cast<BYTE *>(text.data()),
                                             bytes, nullptr))
        return QString();
    // A multi-string (the hardware ids) gives its first string.
    return QString::fromWCharArray(text.data());
}

QString portNameOf(HDEVINFO devices, SP_DEVINFO_DATA &device)
{
    const HKEY key = ::SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE)
        return QString();
    wchar_t name[256] = {};
    DWORD bytes = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const bool read =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &bytes) == ERROR_SUCCESS
        && type == REG_SZ;
    ::RegCloseKey(key);
    return read ? QString::fromWCharArray(name) : QString();
}

QString instanceId(DEVINST instance)
{
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    return ::CM_Get_Device_IDW(instance, id, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS ? QString::fromWCharArray(id)
                                                                                 : QString();
}

// The USB device's serial number: the last part of its instance id, when
// the device gave one (Windows makes up ids with '&' for those that do not).
// A port of a composite device (an interface, "...&MI_00") takes its parent's.
QString serialNumberOf(DEVINST instance)
{
    QString id = instanceId(instance);
    if (id.contains(QLatin1String("&MI_"), Qt::CaseInsensitive)) {
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, instance, 0) != CR_SUCCESS)
            return QString();
        id = instanceId(parent);
    }
    const QString last = id.section(QLatin1Char('\\'), -1);
    return last.contains(QLatin1Char('&')) ? QString() : last;
}

} // namespace

std::optional<UsbIdentity> usbIdentityOfPort(const QByteArray &devicePath)
{
    const std::optional<QString> port = portNameOfWindowsDevice(QString::fromLatin1(devicePath));
    if (!port)
        return std::nullopt;
    const HDEVINFO devices = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return std::nullopt;
    static const QRegularExpression usbIds(QStringLiteral("^USB\\\\VID_([0-9A-F]{4})&PID_([0-9A-F]{4})"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::optional<UsbIdentity> identity;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
        if (portNameOf(devices, device).compare(*port, Qt::CaseInsensitive) != 0)
            continue;
        const QRegularExpressionMatch ids = usbIds.match(registryProperty(devices, device, SPDRP_HARDWAREID));
        if (!ids.hasMatch())
            break;
        identity = UsbIdentity{ids.captured(1).toLower(), ids.captured(2).toLower(),
                               registryProperty(devices, device, SPDRP_MFG),
                               registryProperty(devices, device, SPDRP_DEVICEDESC), serialNumberOf(device.DevInst)};
        break;
    }
    ::SetupDiDestroyDeviceInfoList(devices);
    return identity;
}

} // namespace seriallink
