#include "seriallink/OwnTerminal.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace seriallink {

namespace {

// Field 7 of /proc/self/stat, tty_nr, counted after the command name's ")".
dev_t controllingTerminalFromProc()
{
    const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[1024];
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return 0;
    const QByteArray stat(text, got);
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // state ppid pgrp session tty_nr
    return fields.size() > 4 ? dev_t(fields.at(4).toULongLong()) : 0;
}

// The device /dev/tty stands for, if this process has one.
dev_t controllingTerminalFromDevTty()
{
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    unsigned int device = 0;
    const bool known = ::ioctl(fd, TIOCGDEV, &device) == 0;
    ::close(fd);
    return known ? dev_t(device) : 0;
}

// The kernel reports tty_nr and TIOCGDEV in its own 32-bit encoding.
dev_t decodedTerminal(dev_t encoded)
{
    return makedev((encoded >> 8) & 0xfff, (encoded & 0xff) | ((encoded >> 12) & 0xfff00));
}

} // namespace

std::vector<dev_t> ownTerminalDevices()
{
    std::vector<dev_t> devices{makedev(5, 0)}; // /dev/tty
    for (const dev_t encoded : {controllingTerminalFromProc(), controllingTerminalFromDevTty()}) {
        if (encoded != 0)
            devices.push_back(decodedTerminal(encoded));
    }
    for (int fd = 0; fd <= 2; ++fd) {
        struct stat info {};
        if (::isatty(fd) && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode))
            devices.push_back(info.st_rdev);
    }
    return devices;
}

bool isOwnTerminal(dev_t device)
{
    const std::vector<dev_t> own = ownTerminalDevices();
    return std::find(own.begin(), own.end(), device) != own.end();
}

} // namespace seriallink
