#include "seriallink/DeviceHolders.h"

#include <QByteArray>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seriallink {

namespace {

bool isNumber(const char *name)
{
    if (!*name)
        return false;
    for (; *name; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

// Device nodes live in /dev. Only descriptors that lead there are looked at
// closer: asking a network file system about a file could hang.
bool leadsIntoDev(int fdDirectory, const char *entry)
{
    char target[16];
    const ssize_t length = ::readlinkat(fdDirectory, entry, target, sizeof target);
    return length >= 5 && std::memcmp(target, "/dev/", 5) == 0;
}

// Whether one of the open descriptors listed in `fdDirectory` is `device`;
// the descriptor named `skipped` does not count.
bool descriptorsHold(int fdDirectory, dev_t device, const char *skipped)
{
    DIR *descriptors = ::fdopendir(fdDirectory);
    if (!descriptors) {
        ::close(fdDirectory);
        return false;
    }
    bool found = false;
    while (const dirent *entry = ::readdir(descriptors)) {
        if (!isNumber(entry->d_name) || (skipped && std::strcmp(entry->d_name, skipped) == 0))
            continue;
        if (!leadsIntoDev(::dirfd(descriptors), entry->d_name))
            continue;
        struct stat info {};
        // Following the descriptor's link gives the open file itself.
        if (::fstatat(::dirfd(descriptors), entry->d_name, &info, 0) == 0 && S_ISCHR(info.st_mode)
            && info.st_rdev == device) {
            found = true;
            break;
        }
    }
    ::closedir(descriptors);
    return found;
}

} // namespace

bool deviceIsOpenElsewhere(dev_t device, int ownDescriptor)
{
    return processHoldingDevice(device, ownDescriptor).has_value();
}

QString programOfProcess(pid_t pid)
{
    // The executable's file name, which only the owner (and root) may read;
    // else the kernel's name for the process, cut at 15 characters.
    const QByteArray process = "/proc/" + QByteArray::number(pid);
    char target[4096];
    const ssize_t length = ::readlink((process + "/exe").constData(), target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target)) {
        QByteArray path(target, length);
        if (path.endsWith(" (deleted)"))
            path.chop(10);
        return QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
    }
    const int fd = ::open((process + "/comm").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char name[64];
    const ssize_t got = ::read(fd, name, sizeof name);
    ::close(fd);
    return got > 0 ? QString::fromUtf8(name, got).trimmed() : QString();
}

std::optional<PortHolder> processHoldingDevice(dev_t device, int ownDescriptor, bool *incomplete)
{
    const auto notedShortage = [incomplete] {
        if (incomplete && (errno == EMFILE || errno == ENFILE || errno == ENOMEM))
            *incomplete = true;
    };
    const QByteArray ownProcess = QByteArray::number(::getpid());
    const QByteArray ownEntry = QByteArray::number(ownDescriptor);
    DIR *processes = ::opendir("/proc");
    if (!processes) {
        notedShortage();
        return std::nullopt;
    }
    std::optional<PortHolder> found;
    while (const dirent *entry = ::readdir(processes)) {
        if (!isNumber(entry->d_name))
            continue;
        const QByteArray fdPath = QByteArray(entry->d_name) + "/fd";
        const int fdDirectory = ::openat(::dirfd(processes), fdPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDirectory < 0)
            notedShortage();
        const char *skipped = ownProcess == entry->d_name ? ownEntry.constData() : nullptr;
        if (fdDirectory >= 0 && descriptorsHold(fdDirectory, device, skipped)) {
            const pid_t pid = pid_t(std::atoi(entry->d_name));
            found = PortHolder{pid, programOfProcess(pid)};
            break;
        }
    }
    ::closedir(processes);
    return found;
}

} // namespace seriallink
