/*
 * Finds the USB device behind a terminal by climbing the sysfs tree. The path's last part picks an
 * entry under class/tty, and the walk goes up from that entry's device folder until one holds
 * idVendor; the files beside it fill the identity. Nothing is kept between calls, so each lookup
 * reads sysfs afresh.
 */
#include "seriallink/UsbIdentity.h"

#include "seriallink/PortNames.h"

#include <QFile>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace seriallink {

namespace {

// One line of a small sysfs attribute, without its line end.
std::optional<QString> readAttribute(const QByteArray &folder, const char *name)
{
    const QByteArray path = folder + '/' + name;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    char text[256];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    QByteArray line(text, got);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    return QString::fromUtf8(line);
}

QByteArray resolved(const QByteArray &path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.constData(), buffer) ? QByteArray(buffer) : QByteArray();
}

} // namespace

QByteArray sysfsRoot()
{
    const QByteArray chosen = qgetenv(SysfsRootVariable);
    return chosen.isEmpty() ? QByteArrayLiteral("/sys") : chosen;
}

std::optional<UsbIdentity> usbIdentityOf(const QByteArray &canonicalDevice)
{
    const QByteArray name = canonicalDevice.mid(canonicalDevice.lastIndexOf('/') + 1);
    if (name.isEmpty() || name == "." || name == "..")
        return std::nullopt;
    // The device link resolves to a real path, so the root must be resolved too, or the prefix
    // test below would fail for a root reached through a link.
    const QByteArray root = resolved(sysfsRoot());
    QByteArray folder = resolved(sysfsRoot() + "/class/tty/" + name + "/device");
    // A terminal without a device link gives an empty folder. An empty root must stop here as
    // well: the prefix would shrink to "/" and match every absolute path.
    if (root.isEmpty() || folder.isEmpty())
        return std::nullopt;
    // Up from the interface (ttyACM) or the serial converter's port (ttyUSB)
    // to the USB device, never out of sysfs.
    while (folder.startsWith(root + '/')) {
        if (const std::optional<QString> vendor = readAttribute(folder, "idVendor")) {
            UsbIdentity identity;
            identity.vendorId = *vendor;
            identity.productId = readAttribute(folder, "idProduct").value_or(QString());
            identity.manufacturer = readAttribute(folder, "manufacturer").value_or(QString());
            identity.product = readAttribute(folder, "product").value_or(QString());
            identity.serialNumber = readAttribute(folder, "serial").value_or(QString());
            return identity;
        }
        // ".../1-2/1-2:1.0" becomes ".../1-2". Once the folder is the root itself, the prefix with
        // its slash no longer matches and the loop ends.
        folder.truncate(folder.lastIndexOf('/'));
    }
    return std::nullopt;
}

std::optional<UsbIdentity> usbIdentityOfPort(const QByteArray &devicePath)
{
    return usbIdentityOf(deviceBehind(devicePath));
}

} // namespace seriallink
