/*
 * Words the advice for a user who was refused a serial port, as message box text and as a line on
 * stderr.
 */
#include "seriallink/PermissionHint.h"

#include <cstdio>
#include <set>

namespace seriallink {

QString permissionRefusedMessage(const QStringList &devices)
{
    const QString port = devices.size() > 1 ? QStringLiteral("портам") : QStringLiteral("порту");
    // Both values go in through one arg() call, so a "%1" within a device name is not replaced in
    // turn.
    return QStringLiteral("Нет доступа к %1 %2.\n\n"
                          "Чтобы работать с последовательными портами, добавьте пользователя "
                          "в группу dialout:\n\n"
                          "    sudo usermod -aG dialout $USER\n\n"
                          "и войдите в систему заново.")
        .arg(port, devices.join(QStringLiteral(", ")));
}

void printPermissionHintOnce(const QByteArray &device)
{
    static std::set<QByteArray> hinted;
    // For a device already in the set, insert() gives false and nothing is printed.
    if (!hinted.insert(device).second)
        return;
    std::fprintf(stderr,
                 "%s: permission denied; add your user to the 'dialout' group "
                 "(sudo usermod -aG dialout $USER) and log in again\n",
                 device.constData());
}

} // namespace seriallink
