// The writer's system calls on Linux.
#include "outputfile/OutputFile.h"

#include "outputfile/OutputTarget.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outputfile {

namespace {

constexpr qsizetype MaxNameBytes = 255;

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// fsync on a terminal, a pipe or a read-only mounted device cannot sync and
// says so; that is no failure of the output.
bool cannotSync(int error)
{
    return error == EINVAL || error == ENOTSUP || error == EROFS;
}

bool writeAll(int fd, const char *bytes, qsizetype size, int *error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Standard output may be a pipe another program made non-blocking.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd writable{fd, POLLOUT, 0};
                if (::poll(&writable, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            *error = errno;
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}

QByteArray randomSuffix()
{
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, '\0');
    for (char &c : suffix)
        c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
    return suffix;
}

} // namespace

bool OutputFile::fail(int error)
{
    return failWith(qt_error_string(error));
}

bool OutputFile::failNotOpen()
{
    return fail(EBADF);
}

bool OutputFile::openTarget()
{
    const QByteArray given = QFile::encodeName(path_);
    if (const int descriptor = OutputTarget::descriptorNamed(given); descriptor >= 0)
        return openDescriptor(descriptor);
    const OutputTarget target = OutputTarget::of(given);
    switch (target.kind) {
    case OutputTarget::Kind::NewFile:
        return openReplacement(target.resolved, nullptr);
    case OutputTarget::Kind::RegularFile:
        return openReplacement(target.resolved, &target.status);
    case OutputTarget::Kind::InPlace:
        return openInPlace(given, target.status, target.viaLink);
    case OutputTarget::Kind::Refused:
        break;
    }
    return target.reason.isEmpty() ? fail(target.error) : failWith(target.reason);
}

// The program's own descriptor is written as it is (its offset, O_APPEND, a
// socket or terminal behind it), and never closed here.
bool OutputFile::openDescriptor(int descriptor)
{
    const int status = ::fcntl(descriptor, F_GETFL);
    if (status < 0 || (status & O_ACCMODE) == O_RDONLY)
        return fail(EBADF);
    fd_ = descriptor;
    inPlace_ = true;
    borrowed_ = true;
    return true;
}

bool OutputFile::openInPlace(const QByteArray &path, const struct stat &expected, bool viaLink)
{
    // Non-blocking at first: a FIFO that nobody reads fails at once instead
    // of hanging, and a serial line does not wait for its carrier.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (viaLink ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.constData(), flags);
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(expected.st_mode))
            return failWith(QStringLiteral("nothing reads from this FIFO (%1)").arg(qt_error_string(ENXIO)));
        if (errno == ELOOP && !viaLink)
            return failWith(OutputTarget::changedReason());
        return fail(errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, expected)) {
        ::close(fd);
        return failWith(OutputTarget::changedReason());
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    fd_ = fd;
    inPlace_ = true;
    borrowed_ = false;
    targetPath_ = path;
    return true;
}

bool OutputFile::openReplacement(const QByteArray &target, const struct stat *existing)
{
    const QByteArray name = nameOf(target);
    // ".NAME.XXXXXX" must stay a valid name however long NAME is.
    const QByteArray prefix = folderOf(target) + "/." + name.left(MaxNameBytes - 8) + '.';
    // The kernel applies the umask (and a folder's default ACL) to a new
    // file; a replacement starts private and takes the old file's mode.
    const mode_t mode = existing ? 0600 : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = prefix + randomSuffix();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            return fail(errno);
    }
    if (existing) {
        // Root replacing a user's file leaves it the user's; others cannot
        // give a file away, and keep it as their own.
        (void)!::fchown(fd, existing->st_uid, existing->st_gid);
        if (::fchmod(fd, existing->st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.constData());
            return fail(error);
        }
    }
    fd_ = fd;
    inPlace_ = false;
    borrowed_ = false;
    targetPath_ = target;
    temporaryPath_ = temporary;
    return true;
}

bool OutputFile::write(QByteArrayView bytes)
{
    if (failed())
        return false;
    if (!isOpen())
        return fail(EBADF);
    int error = 0;
    if (!writeAll(fd_, bytes.data(), bytes.size(), &error))
        return fail(error);
    written_ += bytes.size();
    return true;
}

bool OutputFile::truncateToWritten()
{
    return ::ftruncate(fd_, written_) == 0 || fail(errno);
}

bool OutputFile::finish()
{
    const int fd = fd_;
    if (::fsync(fd) != 0 && !(inPlace_ && cannotSync(errno))) {
        fail(errno);
        discard();
        return false;
    }
    fd_ = -1;
    if (borrowed_)
        return true;
    if (::close(fd) != 0 && errno != EINTR) {
        fail(errno);
        discard();
        return false;
    }
    if (inPlace_)
        return true;
    if (::rename(temporaryPath_.constData(), targetPath_.constData()) != 0) {
        fail(errno);
        discard();
        return false;
    }
    temporaryPath_.clear();
    // The rename itself must reach the disk. A folder that cannot be opened
    // for reading cannot be synced by anybody; that is no failure.
    const int folder = ::open(folderOf(targetPath_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        const bool synced = ::fsync(folder) == 0 || cannotSync(errno);
        const int error = errno;
        ::close(folder);
        if (!synced)
            return fail(error);
    }
    return true;
}

void OutputFile::discard()
{
    if (fd_ >= 0 && !borrowed_)
        ::close(fd_);
    fd_ = -1;
    if (!temporaryPath_.isEmpty())
        ::unlink(temporaryPath_.constData());
    temporaryPath_.clear();
}

} // namespace outputfile
