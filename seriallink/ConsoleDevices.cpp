/*
 * Gathers the device numbers of the kernel's consoles from two fixed entries, /proc/consoles and
 * sysfs, and looks a device up among them. The files are read again on each query, so the answer
 * follows the current state. An unreadable file or malformed entry adds nothing, while the fixed
 * entries remain.
 */
#include "seriallink/ConsoleDevices.h"

#include <QFile>

#include <algorithm>

#include <sys/sysmacros.h>

namespace seriallink {

namespace {

QByteArray readSystemFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The ttys that /sys/class/tty/console/active names ("tty0 ttyS0").
std::vector<dev_t> activeConsoleDevices()
{
    std::vector<dev_t> devices;
    const QList<QByteArray> names = readSystemFile("/sys/class/tty/console/active").simplified().split(' ');
    for (const QByteArray &name : names) {
        // Splitting an empty text still yields one empty name. A slash or leading dot could lead
        // the path built below out of /sys/class/tty.
        if (name.isEmpty() || name.contains('/') || name.startsWith('.'))
            continue;
        const QByteArray devFile = "/sys/class/tty/" + name + "/dev";
        if (const std::optional<dev_t> device = deviceNumber(readSystemFile(devFile.constData()).trimmed()))
            devices.push_back(*device);
    }
    return devices;
}

} // namespace

std::optional<dev_t> deviceNumber(const QByteArray &majorMinor)
{
    const qsizetype colon = majorMinor.indexOf(':');
    // Covers both a missing colon (-1) and an empty major number (0). "4:64" splits into 4 and 64;
    // "4:" fails in toUInt().
    if (colon <= 0)
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    const uint major = majorMinor.left(colon).toUInt(&majorOk);
    const uint minor = majorMinor.mid(colon + 1).toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return std::nullopt;
    return makedev(major, minor);
}

std::vector<dev_t> devicesInProcConsoles(const QByteArray &text)
{
    std::vector<dev_t> devices;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // split() returns at least one field, so last() is valid even for the blank line after the
        // final newline.
        if (const std::optional<dev_t> device = deviceNumber(fields.last()))
            devices.push_back(*device);
    }
    return devices;
}

std::vector<dev_t> kernelConsoleDevices()
{
    std::vector<dev_t> devices{makedev(5, 1), makedev(4, 0)}; // /dev/console, /dev/tty0
    const std::vector<dev_t> listed = devicesInProcConsoles(readSystemFile("/proc/consoles"));
    devices.insert(devices.end(), listed.begin(), listed.end());
    const std::vector<dev_t> active = activeConsoleDevices();
    devices.insert(devices.end(), active.begin(), active.end());
    return devices;
}

bool isKernelConsole(dev_t device)
{
    const std::vector<dev_t> consoles = kernelConsoleDevices();
    return std::find(consoles.begin(), consoles.end(), device) != consoles.end();
}

} // namespace seriallink
