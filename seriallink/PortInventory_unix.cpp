// The ports of a listing on Linux: the fixed table, or a ports folder.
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

// Whether the path leads to something, or the system will not say.
bool exists(const QByteArray &path)
{
    struct stat info {};
    // A path that this user may not look into counts as there, so it reaches the probe instead of
    // silently dropping out. stat() follows links, so a link that leads nowhere counts as absent.
    return ::stat(path.constData(), &info) == 0 || errno == EACCES;
}

// Gives the number of an upper-case COM name, or INT_MAX for any other text: "COM7" gives 7,
// "COM07" and "com7" give INT_MAX. The pattern allows nine digits at most, so 999999999 is the
// largest number and toInt() cannot overflow.
int portNumber(const QString &name)
{
    static const QRegularExpression comPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,8})")));
    const QRegularExpressionMatch match = comPattern.match(name);
    return match.hasMatch() ? match.captured(1).toInt() : INT_MAX;
}

void addUnlessMissing(PortInventory::Listing &listing, const PortEntry &entry)
{
    if (entry.state != PortEntry::State::Missing)
        listing.ports += entry;
}

PortInventory::Listing listTable(const DeviceHolderSnapshot &holders)
{
    PortInventory::Listing listing;
    // Counting upwards already leaves the list in number order, so no sort is needed here.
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
    // "/x/ports" and "/x/ports/" both become "/x/ports/", ready for a file name to be appended.
    QByteArray base = folder;
    if (!base.endsWith('/'))
        base += '/';
    while (const dirent *entry = ::readdir(entries)) {
        // Only a file that a COM name resolves to is a port: "com3" (COM3,
        // com3, Com3 all open it), never "COM3", "com03" or "notes".
        const QByteArray file(entry->d_name);
        const QString name = QString::fromLatin1(file).toUpper();
        // The name must lead back to the very same file name, so two files can never be listed
        // under one COM name.
        if (portNumber(name) == INT_MAX || portFileName(name) != QString::fromLatin1(file))
            continue;
        if (exists(base + file))
            addUnlessMissing(listing, PortInventory::inspect(name, base + file, &holders));
    }
    ::closedir(entries);
    // readdir() promises no order. Sorting by number puts COM10 after COM9, where a sort by text
    // would put it before COM2.
    std::sort(listing.ports.begin(), listing.ports.end(),
              [](const PortEntry &a, const PortEntry &b) { return portNumber(a.name) < portNumber(b.name); });
    return listing;
}

} // namespace

PortInventory::Listing PortInventory::listPorts()
{
    const QByteArray folder = qgetenv(PortsDirVariable);
    // Taken once, so that all ports of a listing are judged against the same set of holders.
    const DeviceHolderSnapshot holders = DeviceHolderSnapshot::take();
    return folder.isEmpty() ? listTable(holders) : listFolder(folder, holders);
}

} // namespace seriallink
