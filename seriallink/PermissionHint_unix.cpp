/*
 * Tells a user who was refused a port which of two remedies applies. Both the message text and the
 * stderr hint first ask refusingFolder() whether a folder on the path is closed to the user; only
 * when none is do they advise joining the group dialout.
 */
#include "seriallink/PermissionHint.h"

#include "seriallink/PrintablePath.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <set>

#include <unistd.h>

namespace seriallink {

std::optional<QByteArray> refusingFolder(const QByteArray &path)
{
    // Starting at 1 skips the root's slash, and the last component is never tested: "/dev/pts/3"
    // checks "/dev", then "/dev/pts".
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        const QByteArray folder = path.left(slash);
        // Only EACCES counts: a folder that is missing (ENOENT) is no matter of permission.
        if (::access(folder.constData(), X_OK) != 0 && errno == EACCES)
            return folder;
    }
    return std::nullopt;
}

QString permissionRefusedMessage(const QStringList &devices)
{
    QStringList folders;
    QStringList refusedDevices;
    for (const QString &device : devices) {
        if (const std::optional<QByteArray> folder = refusingFolder(QFile::encodeName(device))) {
            // Several ports in one closed folder name it once.
            if (!folders.contains(printablePath(*folder)))
                folders += printablePath(*folder);
        } else {
            refusedDevices += device;
        }
    }
    QStringList parts;
    if (!folders.isEmpty())
        parts += QStringLiteral("Нет доступа к папке портов %1: у пользователя нет права открывать файлы в ней.\n\n"
                                "Проверьте права папки или переменную KM40_PORTS_DIR.")
                     .arg(folders.join(QStringLiteral(", ")));
    if (!refusedDevices.isEmpty()) {
        const QString port = refusedDevices.size() > 1 ? QStringLiteral("портам") : QStringLiteral("порту");
        parts += QStringLiteral("Нет доступа к %1 %2.\n\n"
                                "Чтобы работать с последовательными портами, добавьте пользователя "
                                "в группу dialout:\n\n"
                                "    sudo usermod -aG dialout $USER\n\n"
                                "и войдите в систему заново.")
                     .arg(port, refusedDevices.join(QStringLiteral(", ")));
    }
    // Devices of both kinds give both paragraphs, folders first; an empty list gives an empty
    // text.
    return parts.join(QStringLiteral("\n\n"));
}

void printPermissionHintOnce(const QByteArray &device)
{
    static std::set<QByteArray> hinted;
    // Recorded before the cause is known, so a device gets one hint in a run, even if the cause
    // changes later.
    if (!hinted.insert(device).second)
        return;
    if (const std::optional<QByteArray> folder = refusingFolder(device)) {
        // The toUtf8() temporaries live until the end of this statement, which keeps their
        // constData() pointers valid during the call.
        std::fprintf(stderr,
                     "%s: permission denied: folder %s cannot be searched by your user; check its permissions%s\n",
                     printablePath(device).toUtf8().constData(), printablePath(*folder).toUtf8().constData(),
                     qEnvironmentVariableIsSet("KM40_PORTS_DIR") ? " or KM40_PORTS_DIR" : "");
        return;
    }
    std::fprintf(stderr,
                 "%s: permission denied; add your user to the 'dialout' group "
                 "(sudo usermod -aG dialout $USER) and log in again\n",
                 printablePath(device).toUtf8().constData());
}

} // namespace seriallink
