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

// Calls `visit` for each descriptor listed in `fdDirectory` that is a
// character device; false once `visit` asked to stop.
bool visitDescriptors(int fdDirectory, pid_t pid, const std::function<bool(const OpenDevice &)> &visit)
{
    DIR *descriptors = ::fdopendir(fdDirectory);
    if (!descriptors) {
        ::close(fdDirectory);
        return true;
    }
    bool goOn = true;
    while (const dirent *entry = ::readdir(descriptors)) {
        if (!isNumber(entry->d_name) || !leadsIntoDev(::dirfd(descriptors), entry->d_name))
            continue;
        struct stat info {};
        // Following the descriptor's link gives the open file itself.
        if (::fstatat(::dirfd(descriptors), entry->d_name, &info, 0) == 0 && S_ISCHR(info.st_mode)
            && !visit(OpenDevice{pid, std::atoi(entry->d_name), info.st_rdev})) {
            goOn = false;
            break;
        }
    }
    ::closedir(descriptors);
    return goOn;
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

void walkOpenDevices(const std::function<bool(const OpenDevice &)> &visit, bool *incomplete)
{
    const auto notedShortage = [incomplete] {
        if (incomplete && (errno == EMFILE || errno == ENFILE || errno == ENOMEM))
            *incomplete = true;
    };
    DIR *processes = ::opendir("/proc");
    if (!processes) {
        notedShortage();
        return;
    }
    while (const dirent *entry = ::readdir(processes)) {
        if (!isNumber(entry->d_name))
            continue;
        const QByteArray fdPath = QByteArray(entry->d_name) + "/fd";
        const int fdDirectory = ::openat(::dirfd(processes), fdPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdDirectory < 0) {
            notedShortage();
            continue;
        }
        if (!visitDescriptors(fdDirectory, pid_t(std::atoi(entry->d_name)), visit))
            break;
    }
    ::closedir(processes);
}

std::optional<PortHolder> processHoldingDevice(dev_t device, int ownDescriptor, bool *incomplete)
{
    const pid_t ownProcess = ::getpid();
    std::optional<pid_t> holder;
    walkOpenDevices(
        [&](const OpenDevice &open) {
            if (open.device != device || (open.pid == ownProcess && open.descriptor == ownDescriptor))
                return true;
            holder = open.pid;
            return false;
        },
        incomplete);
    if (!holder)
        return std::nullopt;
    return PortHolder{*holder, programOfProcess(*holder)};
}

} // namespace seriallink
