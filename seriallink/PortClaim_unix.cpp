#include "seriallink/PortClaim.h"

#include "seriallink/ConsoleDevices.h"
#include "seriallink/DescriptorHeadroom.h"
#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/DeviceHolders.h"
#include "seriallink/OwnTerminal.h"
#include "seriallink/PermissionHint.h"
#include "seriallink/PortLockFile.h"
#include "seriallink/PrintablePath.h"
#include "seriallink/UsbIdentity.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace seriallink {

namespace {

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Built member by member: moving a disengaged optional holder in makes g++ 12
// warn, wrongly, of an uninitialised read in the sanitizer build.
PortStatus refused(OpenRefusal refusal, const QString &detail)
{
    PortStatus status;
    status.refusal = refusal;
    status.detail = detail;
    return status;
}

PortStatus refused(OpenRefusal refusal, const QString &detail, const std::optional<PortHolder> &holder)
{
    PortStatus status = refused(refusal, detail);
    status.holder = holder;
    return status;
}

// A path the system refused: a folder on the way, or the device itself.
PortStatus permissionRefused(const QByteArray &path, int error)
{
    if (const std::optional<QByteArray> folder = refusingFolder(path))
        return refused(
            OpenRefusal::PermissionDenied,
            QStringLiteral("folder %1 cannot be searched: %2").arg(printablePath(*folder), systemText(error)));
    return refused(OpenRefusal::PermissionDenied, systemText(error));
}

PortStatus refusalForOpenError(const QByteArray &path, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return permissionRefused(path, error);
    case EBUSY:
        return refused(OpenRefusal::Busy, QStringLiteral("in exclusive use by another program"));
    default:
        return refused(OpenRefusal::Missing, systemText(error));
    }
}

QString kindOfNode(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a regular file");
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    return QStringLiteral("no terminal");
}

// How long a claim that holds the port's locks waits before it looks again
// at another process that has the device open.
constexpr int TransientHolderGraceMs = 50;

PortStatus busyWith(const PortHolder &holder)
{
    const QString program =
        holder.program.isEmpty() ? QStringLiteral("a process") : printablePath(holder.program.toUtf8());
    return refused(OpenRefusal::Busy, QStringLiteral("open in %1 (PID %2)").arg(program).arg(holder.pid), holder);
}

// The device's own path (links resolved), which names its lock file.
QByteArray canonicalPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

} // namespace

PortClaim::PortClaim() = default;

PortClaim::~PortClaim()
{
    release();
}

OpenRefusal PortClaim::claim(const QByteArray &devicePath, const DeviceHolderSnapshot *holders)
{
    release();
    status_ = openChecked(devicePath, true, holders);
    if (status_.refusal != OpenRefusal::None)
        release();
    return status_.refusal;
}

PortStatus PortClaim::probe(const QByteArray &devicePath, const DeviceHolderSnapshot *holders)
{
    PortClaim probing;
    const PortStatus found = probing.openChecked(devicePath, false, holders);
    probing.release();
    return found;
}

PortStatus PortClaim::openChecked(const QByteArray &devicePath, bool keep, const DeviceHolderSnapshot *holders)
{
    const auto holderOf = [holders](dev_t device, int ownDescriptor, bool *incomplete) {
        if (!holders)
            return processHoldingDevice(device, ownDescriptor, incomplete);
        if (incomplete && holders->incomplete())
            *incomplete = true;
        return holders->holderOf(device, ownDescriptor);
    };
    // Every check below needs descriptors; one that cannot be made must not
    // let the port through.
    if (spareDescriptors(DescriptorsForAClaim) < DescriptorsForAClaim)
        return refused(OpenRefusal::Missing,
                       QStringLiteral("too few file descriptors left to check the port: %1").arg(systemText(EMFILE)));
    struct stat before {};
    if (::stat(devicePath.constData(), &before) != 0) {
        const int error = errno;
        return error == EACCES ? permissionRefused(devicePath, error)
                               : refused(OpenRefusal::Missing, systemText(error));
    }
    if (!S_ISCHR(before.st_mode))
        return refused(OpenRefusal::NotATerminal, kindOfNode(before.st_mode));
    // Opening it would make a new pseudo-terminal, with nobody on the other end.
    if (before.st_rdev == makedev(5, 2)) // /dev/ptmx, /dev/pts/ptmx
        return refused(OpenRefusal::NotATerminal, QStringLiteral("the pseudo-terminal multiplexer"));
    if (holders ? holders->isKernelConsole(before.st_rdev) : isKernelConsole(before.st_rdev))
        return refused(OpenRefusal::Console, QStringLiteral("a kernel console"));
    if (holders ? holders->isOwnTerminal(before.st_rdev) : isOwnTerminal(before.st_rdev))
        return refused(OpenRefusal::Console, QStringLiteral("this program's own terminal"));

    // Who gets a port that several programs claim at once is decided by its
    // locks, before anyone looks for other holders: the first to link in the
    // lock file goes on, the others find it live and stay out without
    // opening the device; where no lock file can be made, the file lock
    // decides and its losers let go at once. A claimant that did open the
    // device would otherwise be seen as its holder by the others, and all
    // would refuse.
    lock_ = std::make_unique<PortLockFile>(canonicalPath(devicePath));
    if (keep) {
        // A lock file that cannot be created (a lock directory we may not
        // write to) does not make a free port unusable: the other guards
        // still hold.
        switch (lock_->acquire()) {
        case PortLockFile::Outcome::Busy:
            return refused(OpenRefusal::Busy, lock_->lastFinding().reason, lock_->lastFinding().holder);
        case PortLockFile::Outcome::Failed:
            return refused(OpenRefusal::Missing, lock_->lastFinding().reason);
        case PortLockFile::Outcome::Held:
        case PortLockFile::Outcome::NotCreated:
            break;
        }
    } else if (const PortLockFile::Finding lockFound = lock_->inspect(); lockFound.keepsPortBusy()) {
        return refused(OpenRefusal::Busy, lockFound.reason, lockFound.holder);
    }

    if (!keep) {
        // A probe opens only what it cannot tell otherwise: the holders and
        // the permission an open would meet are asked of /proc and the
        // system first, and a USB device's node says that it is there.
        bool searchIncomplete = false;
        if (const std::optional<PortHolder> holder = holderOf(before.st_rdev, -1, &searchIncomplete))
            return busyWith(*holder);
        if (searchIncomplete)
            return refused(OpenRefusal::Missing,
                           QStringLiteral("cannot check which processes hold the port: %1").arg(systemText(EMFILE)));
        if (::access(devicePath.constData(), R_OK | W_OK) != 0)
            return refusalForOpenError(devicePath, errno);
        if (usbIdentityOf(canonicalPath(devicePath)))
            return PortStatus{};
    }

    // Opening changes nothing on a line that another process holds: it is
    // not the first open, and nothing is set or written before the checks.
    fd_ = ::open(devicePath.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        PortStatus status = refusalForOpenError(devicePath, error);
        if (status.refusal == OpenRefusal::Busy)
            if (const std::optional<PortHolder> holder = holderOf(before.st_rdev, -1, nullptr))
                return busyWith(*holder);
        return status;
    }
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != before.st_rdev)
        return refused(OpenRefusal::NotATerminal, QStringLiteral("replaced while it was opened"));
    if (!::isatty(fd_))
        return refused(OpenRefusal::NotATerminal, QStringLiteral("a character device that is no terminal"));
    // The file lock keeps out every opener that locks (this program's
    // second open, the other program, root included).
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (const std::optional<PortHolder> holder = holderOf(opened.st_rdev, fd_, nullptr))
            return busyWith(*holder);
        return refused(OpenRefusal::Busy, QStringLiteral("locked (flock) by another program"));
    }
    if (!keep) {
        // Opened as every open opens a port: the modem lines the open
        // raised go down at once (a pseudo-terminal has none). The holders
        // were looked for before the open.
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIC, &lines);
        return PortStatus{};
    }
    // Looked for only now, among the devices that exist and open: the search
    // through every process costs a few milliseconds (a discovery's snapshot
    // pays it once for all its ports).
    bool searchIncomplete = false;
    std::optional<PortHolder> holder = holderOf(opened.st_rdev, fd_, &searchIncomplete);
    // One that holds the locks looks again before it gives way: a claimant
    // that lost them, or a program looking at the port, lets go within
    // moments; a holder still there then is one.
    if (holder && keep && !searchIncomplete) {
        ::usleep(TransientHolderGraceMs * 1000);
        holder = processHoldingDevice(opened.st_rdev, fd_, &searchIncomplete);
    }
    if (holder)
        return busyWith(*holder);
    if (searchIncomplete)
        return refused(OpenRefusal::Missing,
                       QStringLiteral("cannot check which processes hold the port: %1").arg(systemText(EMFILE)));
    takeExclusiveFlag();
    return PortStatus{};
}

void PortClaim::takeExclusiveFlag()
{
    // The flag keeps out later openers that take no lock (but not root).
    // One set before us, by a holder that has gone, is left as it was found.
    int alreadySet = 0;
    if (::ioctl(fd_, TIOCGEXCL, &alreadySet) == 0 && alreadySet)
        return;
    exclusiveFlagSetHere_ = ::ioctl(fd_, TIOCEXCL) == 0;
}

void PortClaim::refreshLock()
{
    if (lock_ && fd_ >= 0)
        lock_->refreshIfDue();
}

void PortClaim::release()
{
    if (fd_ >= 0) {
        // The terminal may outlive this open (pseudo-terminals): leave it
        // open to others again, unless the flag was not ours to clear.
        if (exclusiveFlagSetHere_)
            ::ioctl(fd_, TIOCNXCL);
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    fd_ = -1;
    exclusiveFlagSetHere_ = false;
    lock_.reset();
}

} // namespace seriallink
