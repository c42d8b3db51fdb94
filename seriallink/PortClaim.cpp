#include "seriallink/PortClaim.h"

#include "seriallink/ConsoleDevices.h"
#include "seriallink/DeviceHolders.h"
#include "seriallink/PortLockFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace seriallink {

namespace {

OpenRefusal refusalForOpenError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return OpenRefusal::PermissionDenied;
    case EBUSY:
        return OpenRefusal::Busy;
    default:
        return OpenRefusal::Missing;
    }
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

OpenRefusal PortClaim::claim(const QByteArray &devicePath)
{
    release();
    const OpenRefusal refusal = openChecked(devicePath);
    if (refusal != OpenRefusal::None)
        release();
    return refusal;
}

OpenRefusal PortClaim::openChecked(const QByteArray &devicePath)
{
    struct stat before {};
    if (::stat(devicePath.constData(), &before) != 0)
        return errno == EACCES ? OpenRefusal::PermissionDenied : OpenRefusal::Missing;
    if (!S_ISCHR(before.st_mode))
        return OpenRefusal::NotATerminal;
    if (isKernelConsole(before.st_rdev))
        return OpenRefusal::Console;

    lock_ = std::make_unique<PortLockFile>(canonicalPath(devicePath));
    if (lock_->heldByAnother())
        return OpenRefusal::Busy;

    // Opening changes nothing on a line that another process holds: it is
    // not the first open, and nothing is set or written before the checks.
    fd_ = ::open(devicePath.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return refusalForOpenError(errno);
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != before.st_rdev)
        return OpenRefusal::NotATerminal; // replaced under us
    if (!::isatty(fd_))
        return OpenRefusal::NotATerminal;
    // Looked for only now, among the devices that exist and open: the search
    // through every process costs a few milliseconds.
    if (deviceIsOpenElsewhere(opened.st_rdev, fd_))
        return OpenRefusal::Busy;

    // The file lock keeps out every opener that locks (this program's
    // second open, the other program, root included).
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        return OpenRefusal::Busy;
    // A lock file that cannot be created (a lock directory we may not write
    // to) does not make a free port unusable: the other guards still hold.
    if (lock_->acquire() == PortLockFile::Outcome::Busy)
        return OpenRefusal::Busy;
    takeExclusiveFlag();
    return OpenRefusal::None;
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
