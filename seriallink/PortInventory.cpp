#include "seriallink/PortInventory.h"

#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortNames.h"
#include "seriallink/PrintablePath.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace seriallink {

namespace {

constexpr int HighestTablePort = 64;

PortEntry::State stateFor(OpenRefusal refusal)
{
    switch (refusal) {
    case OpenRefusal::None:
        return PortEntry::State::Free;
    case OpenRefusal::Busy:
        return PortEntry::State::Busy;
    case OpenRefusal::PermissionDenied:
        return PortEntry::State::Refused;
    case OpenRefusal::Console:
        return PortEntry::State::Console;
    case OpenRefusal::Missing:
        return PortEntry::State::Missing;
    case OpenRefusal::NotATerminal:
        break;
    }
    return PortEntry::State::NotATerminal;
}

// Whether the path leads to something, or the system will not say.
bool exists(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 || errno == EACCES;
}

int portNumber(const QString &name)
{
    static const QRegularExpression comPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,8})")));
    const QRegularExpressionMatch match = comPattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : INT_MAX;
}

QByteArray canonicalPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

void addUnlessMissing(PortInventory::Listing &listing, const PortEntry &entry)
{
    if (entry.state != PortEntry::State::Missing)
        listing.ports += entry;
}

PortInventory::Listing listTable(const DeviceHolderSnapshot &holders)
{
    PortInventory::Listing listing;
    for (int number = 1; number <= HighestTablePort; ++number) {
        const QString name = QStringLiteral("COM%1").arg(number);
        const std::optional<QString> device = resolvePortName(name, QString());
        if (device && exists(QFile::encodeName(*device)))
            addUnlessMissing(listing, PortInventory::inspect(name, QFile::encodeName(*device), &holders));
    }
    return listing;
}

PortInventory::Listing listFolder(const QByteArray &folder, const DeviceHolderSnapshot &holders)
{
    PortInventory::Listing listing;
    DIR *entries = ::opendir(folder.constData());
    if (!entries) {
        listing.problem = QStringLiteral("cannot read the ports folder %1 (%2): %3")
                              .arg(printablePath(folder), QString::fromLatin1(PortsDirVariable),
                                   QString::fromLocal8Bit(std::strerror(errno)));
        return listing;
    }
    QByteArray base = folder;
    if (!base.endsWith('/'))
        base += '/';
    while (const dirent *entry = ::readdir(entries)) {
        // Only a file that a COM name resolves to is a port: "com3" (COM3,
        // com3, Com3 all open it), never "COM3", "com03" or "notes".
        const QByteArray file(entry->d_name);
        const QString name = QString::fromLatin1(file).toUpper();
        if (portNumber(name) == INT_MAX || portFileName(name) != QString::fromLatin1(file))
            continue;
        if (exists(base + file))
            addUnlessMissing(listing, PortInventory::inspect(name, base + file, &holders));
    }
    ::closedir(entries);
    std::sort(listing.ports.begin(), listing.ports.end(),
              [](const PortEntry &a, const PortEntry &b) { return portNumber(a.name) < portNumber(b.name); });
    return listing;
}

} // namespace

PortInventory::Listing PortInventory::listPorts()
{
    const QByteArray folder = qgetenv(PortsDirVariable);
    const DeviceHolderSnapshot holders = DeviceHolderSnapshot::take();
    return folder.isEmpty() ? listTable(holders) : listFolder(folder, holders);
}

PortEntry PortInventory::inspect(const QString &name, const QByteArray &devicePath, const DeviceHolderSnapshot *holders)
{
    const PortStatus status = PortClaim::probe(devicePath, holders);
    PortEntry entry;
    entry.name = name;
    entry.device = devicePath;
    entry.state = stateFor(status.refusal);
    entry.detail = status.detail;
    entry.holder = status.holder;
    if (entry.state != PortEntry::State::Missing && entry.state != PortEntry::State::NotATerminal)
        entry.usb = usbIdentityOf(canonicalPath(devicePath));
    return entry;
}

QString PortInventory::stateName(PortEntry::State state)
{
    switch (state) {
    case PortEntry::State::Free:
        return QStringLiteral("free");
    case PortEntry::State::Busy:
        return QStringLiteral("busy");
    case PortEntry::State::Refused:
        return QStringLiteral("refused");
    case PortEntry::State::NotATerminal:
        return QStringLiteral("not a terminal");
    case PortEntry::State::Console:
        return QStringLiteral("console");
    case PortEntry::State::Missing:
        return QStringLiteral("missing");
    }
    return QString();
}

} // namespace seriallink
