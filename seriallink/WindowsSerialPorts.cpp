/*
 * Gathers the names of serial ports from two sources, the registry and the device namespace, and
 * merges them without regard to case. The registry's names go in first, so their spelling is kept
 * when both sources hold a port.
 */
#include "seriallink/WindowsSerialPorts.h"

#include "seriallink/WindowsPortNames.h"

#include <algorithm>
#include <vector>

#include <windows.h>

namespace seriallink {

QStringList listedSerialPorts()
{
    QStringList ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return ports;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t data[256];
        // Both lengths are set anew each round, because the call overwrites them with what it
        // stored.
        DWORD nameLength = DWORD(std::size(name));
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG result =
            ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data), &dataBytes);
        // A value too long for the buffers is passed over; the ones after it are still read.
        if (result == ERROR_MORE_DATA)
            continue;
        if (result != ERROR_SUCCESS)
            break;
        if (type != REG_SZ)
            continue;
        // Registry text may lack its terminator. At most 510 bytes are read, so the index is at
        // most 255, the last element.
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        const QString port = QString::fromWCharArray(data);
        if (!port.isEmpty() && !ports.contains(port, Qt::CaseInsensitive))
            ports << port;
    }
    ::RegCloseKey(key);
    return ports;
}

QStringList presentPortNames()
{
    QStringList names = listedSerialPorts();
    // The whole namespace at once; it grows with every drive and device.
    std::vector<wchar_t> all(64 * 1024);
    // The buffer holds 65536 characters at first and four times as many each round, up to 4194304
    // in the fourth.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = ::QueryDosDeviceW(nullptr, all.data(), DWORD(all.size()));
        if (length > 0) {
            for (const wchar_t *name = all.data(); *name; name += wcslen(name) + 1) {
                const QString port = QString::fromWCharArray(name);
                if (windowsComNumber(port) && !names.contains(port, Qt::CaseInsensitive))
                    names << port;
            }
            break;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        all.resize(all.size() * 4);
    }
    // Comparing numbers puts COM2 before COM10, which a comparison of text would reverse.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const std::optional<int> first = windowsComNumber(a);
        const std::optional<int> second = windowsComNumber(b);
        if (first && second)
            return *first < *second;
        if (first || second)
            return bool(first);
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

} // namespace seriallink
