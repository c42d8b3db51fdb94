// Windows refuses a serial port to a user only by an administrator's policy:
// there is no group to join, and no ports folder. (A port that another
// program has open is busy, PortClaim_win.cpp.)
#include "seriallink/PermissionHint.h"

#include <cstdio>
#include <set>

namespace seriallink {

std::optional<QByteArray> refusingFolder(const QByteArray &path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

QString permissionRefusedMessage(const QStringList &devices)
{
    return QStringLiteral("Нет доступа к %1.\n\nДоступ к порту запрещен администратором компьютера.")
        .arg(devices.join(QStringLiteral(", ")));
}

void printPermissionHintOnce(const QByteArray &device)
{
    static std::set<QByteArray> hinted;
    if (hinted.insert(device).second)
        std::fprintf(stderr, "%s: access denied by the system's policy\n", device.constData());
}

} // namespace seriallink
