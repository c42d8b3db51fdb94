// The writer's system calls on Linux.
#include "outputfile/OutputFile.h"

#include "outputfile/OutputTarget.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outputfile {

namespace {

constexpr qsizetype MaxNameBytes = 255;
// How far keepBeside() counts: "NAME (2).EXT" to "NAME (99).EXT".
constexpr int MaxKeptNumber = 99;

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

bool OutputFile::open()
{
    if (isOpen())
        return true;
    discard();
    closeFolder();
    error_.clear();
    written_ = 0;
    placedName_.clear();
    stage_ = Stage::Closed;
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
    stage_ = Stage::Open;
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
    stage_ = Stage::Open;
    return true;
}

bool OutputFile::openReplacement(const QByteArray &target, const struct stat *existing)
{
    // Held open, and everything done in it by name inside it: the temporary
    // file is placed or removed where it is, also after the folder moved.
    const int folder = ::open(folderOf(target).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail(errno);
    const QByteArray name = nameOf(target);
    // ".NAME.XXXXXX" must stay a valid name however long NAME is.
    const QByteArray prefix = "." + name.left(MaxNameBytes - 8) + '.';
    // The kernel applies the umask (and a folder's default ACL) to a new
    // file; a replacement starts private and takes the old file's mode.
    const mode_t mode = existing ? 0600 : 0666;
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = prefix + randomSuffix();
        fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int error = errno;
            ::close(folder);
            return fail(error);
        }
    }
    if (existing) {
        // Root replacing a user's file leaves it the user's; others cannot
        // give a file away, and keep it as their own.
        (void)!::fchown(fd, existing->st_uid, existing->st_gid);
        if (::fchmod(fd, existing->st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folder, temporary.constData(), 0);
            ::close(folder);
            return fail(error);
        }
    }
    fd_ = fd;
    folderFd_ = folder;
    inPlace_ = false;
    borrowed_ = false;
    targetPath_ = target;
    targetName_ = name;
    temporaryName_ = temporary;
    stage_ = Stage::Open;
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

bool OutputFile::seal()
{
    if (stage_ == Stage::Sealed || stage_ == Stage::Placed)
        return true;
    if (stage_ != Stage::Open)
        return fail(EBADF);
    // After a failed write only the whole writes stay.
    const bool cut = failed();
    error_.clear();
    if (cut && !inPlace_ && ::ftruncate(fd_, written_) != 0)
        return fail(errno);
    if (::fsync(fd_) != 0 && !(inPlace_ && cannotSync(errno)))
        return fail(errno);
    const int fd = std::exchange(fd_, -1);
    stage_ = Stage::Closed;
    if (!borrowed_ && ::close(fd) != 0 && errno != EINTR)
        return fail(errno);
    stage_ = inPlace_ ? Stage::Placed : Stage::Sealed;
    return true;
}

bool OutputFile::place()
{
    if (stage_ == Stage::Placed)
        return true;
    if (stage_ != Stage::Sealed)
        return fail(EBADF);
    return renameTo(targetName_, true) == 0;
}

bool OutputFile::keepAs(const QString &name)
{
    if (stage_ != Stage::Sealed)
        return fail(EBADF);
    const QByteArray encoded = QFile::encodeName(name);
    if (encoded.isEmpty() || encoded.contains('/') || encoded == "." || encoded == "..")
        return fail(EINVAL);
    return renameTo(encoded, false) == 0;
}

bool OutputFile::keepBeside(const std::function<QString(const QString &)> &companionOf)
{
    if (stage_ != Stage::Sealed)
        return fail(EBADF);
    const QString name = QFile::decodeName(targetName_);
    for (int number = 2; number <= MaxKeptNumber; ++number) {
        const QString candidate = numberedName(name, number);
        struct stat companion {};
        if (companionOf
            && ::fstatat(folderFd_, QFile::encodeName(companionOf(candidate)).constData(), &companion,
                         AT_SYMLINK_NOFOLLOW)
                == 0)
            continue;
        const int error = renameTo(QFile::encodeName(candidate), false);
        if (error == 0)
            return true;
        if (error != EEXIST)
            return false;
    }
    return failWith(QStringLiteral("no free name beside it to keep the file under"));
}

// Renames the sealed temporary file to `name` in its folder: over a regular
// file there when `replace`, else only to a name that nothing holds. The
// errno of a failure, 0 on success.
int OutputFile::renameTo(const QByteArray &name, bool replace)
{
    const char *temporary = temporaryName_.constData();
    int result = 0;
    if (replace) {
        // Only a file is replaced: never a directory, device or link put at
        // the path since it was opened.
        struct stat there {};
        if (::fstatat(folderFd_, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(there.st_mode)) {
            const int error = S_ISDIR(there.st_mode) ? EISDIR : EEXIST;
            if (error == EISDIR)
                fail(error);
            else
                failWith(QStringLiteral("something other than a file is now at the path"));
            return error;
        }
        result = ::renameat(folderFd_, temporary, folderFd_, name.constData());
    } else {
        result = ::renameat2(folderFd_, temporary, folderFd_, name.constData(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a new link replaces nothing either.
            result = ::linkat(folderFd_, temporary, folderFd_, name.constData(), 0);
            if (result == 0)
                ::unlinkat(folderFd_, temporary, 0);
        }
    }
    if (result != 0) {
        const int error = errno;
        if (folderRemoved())
            failWith(folderRemovedReason());
        else
            fail(error);
        return error;
    }
    temporaryName_.clear();
    placedName_ = name;
    stage_ = Stage::Placed;
    error_.clear();
    // The rename itself must reach the disk.
    return syncFolder() ? 0 : EIO;
}

// A folder that cannot be opened for reading cannot be synced by anybody;
// that is no failure.
bool OutputFile::syncFolder()
{
    const int folder = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return true;
    const bool synced = ::fsync(folder) == 0 || cannotSync(errno);
    const int error = errno;
    ::close(folder);
    return synced || fail(error);
}

bool OutputFile::folderRemoved() const
{
    struct stat held {};
    return folderFd_ >= 0 && ::fstat(folderFd_, &held) == 0 && held.st_nlink == 0;
}

bool OutputFile::folderMoved() const
{
    if (folderFd_ < 0)
        return false;
    struct stat held {};
    struct stat atPath {};
    if (::fstat(folderFd_, &held) != 0)
        return false;
    return held.st_nlink == 0 || ::stat(folderOf(targetPath_).constData(), &atPath) != 0 || !sameFile(held, atPath);
}

// Where the held folder is now, as the kernel names it.
QByteArray OutputFile::folderNow() const
{
    QByteArray link(PATH_MAX, '\0');
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(folderFd_);
    const ssize_t n = ::readlink(proc.constData(), link.data(), size_t(link.size()));
    if (n <= 0 || n == link.size())
        return {};
    link.truncate(n);
    return link;
}

QString OutputFile::location() const
{
    if (inPlace_)
        return path_;
    const QByteArray name = stage_ == Stage::Placed ? placedName_ : temporaryName_;
    if (name.isEmpty() || folderRemoved())
        return {};
    const bool moved = folderMoved();
    if (stage_ == Stage::Placed && name == targetName_ && !moved)
        return path_;
    const QByteArray folder = moved ? folderNow() : folderOf(targetPath_);
    return folder.isEmpty() ? QString() : QFile::decodeName(folder + '/' + name);
}

bool OutputFile::discard()
{
    if (fd_ >= 0 && !borrowed_)
        ::close(fd_);
    fd_ = -1;
    if (stage_ != Stage::Placed)
        stage_ = Stage::Closed;
    if (temporaryName_.isEmpty())
        return true;
    if (::unlinkat(folderFd_, temporaryName_.constData(), 0) != 0 && errno != ENOENT)
        return false;
    temporaryName_.clear();
    return true;
}

void OutputFile::closeFolder()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
    folderFd_ = -1;
}

} // namespace outputfile
