#include "outputfile/OutputFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace outputfile {

namespace {

constexpr int MaxLinkHops = 40;
constexpr qsizetype MaxNameBytes = 255;

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rule the kernel's fs.protected_symlinks would apply, kept here because
// a system may run without it: in a world-writable sticky folder (/tmp) only
// links of the caller or of the folder's owner are followed.
bool mayFollow(const QByteArray &link, const struct stat &linkStat, int *error)
{
    struct stat folder {};
    if (::stat(folderOf(link).constData(), &folder) != 0) {
        *error = errno;
        return false;
    }
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == folder.st_uid;
}

// In a sticky folder only the file's owner, the folder's owner or root may
// replace a file; the rename would say so only after all the work.
bool mayReplace(const QByteArray &file, const struct stat &fileStat, int *error)
{
    struct stat folder {};
    if (::stat(folderOf(file).constData(), &folder) != 0) {
        *error = errno;
        return false;
    }
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && fileStat.st_uid != user && folder.st_uid != user) {
        *error = EPERM;
        return false;
    }
    return true;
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

OutputFile::OutputFile(const QString &path)
    : path_(path)
{}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::fail(int error)
{
    return failWith(qt_error_string(error));
}

bool OutputFile::failWith(const QString &reason)
{
    error_ = QStringLiteral("%1: %2").arg(path_, reason);
    return false;
}

bool OutputFile::open()
{
    if (isOpen())
        return true;
    discard();
    error_.clear();
    written_ = 0;
    if (path_ == QLatin1String("-")) {
        fd_ = STDOUT_FILENO;
        inPlace_ = true;
        standardOutput_ = true;
        return true;
    }
    const QByteArray given = QFile::encodeName(path_);
    if (given.isEmpty())
        return fail(ENOENT);

    // Walk the chain of links by hand, so that each one is checked before it
    // is followed; the walk ends at the resolved name (there or not yet there).
    QByteArray resolved = given;
    struct stat finalStat {};
    int finalError = 0;
    bool viaLink = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(resolved.constData(), &finalStat) != 0) {
            finalError = errno;
            break;
        }
        if (!S_ISLNK(finalStat.st_mode))
            break;
        if (hops == MaxLinkHops)
            return fail(ELOOP);
        int error = 0;
        if (!mayFollow(resolved, finalStat, &error))
            return error ? fail(error)
                         : failWith(QStringLiteral("a link of another user in a shared folder is not followed"));
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(resolved.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return fail(errno);
        if (n == target.size())
            return fail(ENAMETOOLONG);
        target.truncate(n);
        resolved = target.startsWith('/') ? target : folderOf(resolved) + '/' + target;
        viaLink = true;
    }
    if (finalError != 0 && finalError != ENOENT)
        return fail(finalError);

    // What the kernel itself finds at the path (this also follows the links
    // of /proc, such as /dev/stdout, which name no path of their own).
    struct stat target {};
    if (::stat(given.constData(), &target) != 0) {
        if (errno != ENOENT || finalError != ENOENT)
            return fail(errno);
        return openReplacement(resolved, nullptr);
    }
    if (S_ISREG(target.st_mode)) {
        if (finalError != 0 || !sameFile(finalStat, target))
            return failWith(QStringLiteral("the file changed while it was opened"));
        if (::faccessat(AT_FDCWD, resolved.constData(), W_OK, AT_EACCESS) != 0)
            return fail(errno);
        if (int error = 0; !mayReplace(resolved, target, &error))
            return fail(error);
        return openReplacement(resolved, &target);
    }
    if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))
        return openInPlace(given, target, viaLink);
    if (S_ISDIR(target.st_mode))
        return fail(EISDIR);
    if (S_ISSOCK(target.st_mode))
        return failWith(QStringLiteral("a socket is not written as output"));
    if (S_ISBLK(target.st_mode))
        return failWith(QStringLiteral("a block device is not written as output"));
    return failWith(QStringLiteral("not a file that can be written as output"));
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
            return failWith(QStringLiteral("the file changed while it was opened"));
        return fail(errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, expected)) {
        ::close(fd);
        return failWith(QStringLiteral("the file changed while it was opened"));
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    fd_ = fd;
    inPlace_ = true;
    standardOutput_ = false;
    targetPath_ = path;
    return true;
}

bool OutputFile::openReplacement(const QByteArray &target, const struct stat *existing)
{
    const QByteArray name = nameOf(target);
    if (name.isEmpty())
        return fail(EISDIR);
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
    standardOutput_ = false;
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

bool OutputFile::commit()
{
    if (failed()) {
        discard();
        return false;
    }
    if (!isOpen())
        return fail(EBADF);
    return finish();
}

bool OutputFile::commitWritten()
{
    if (!failed() || !isOpen())
        return commit();
    const QString writeError = error_;
    error_.clear();
    if (!inPlace_ && ::ftruncate(fd_, written_) != 0) {
        fail(errno);
        discard();
        return false;
    }
    if (!finish())
        return false;
    error_ = writeError;
    return true;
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
    if (standardOutput_)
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
    if (fd_ >= 0 && !standardOutput_)
        ::close(fd_);
    fd_ = -1;
    if (!temporaryPath_.isEmpty())
        ::unlink(temporaryPath_.constData());
    temporaryPath_.clear();
}

bool writeWholeFile(const QString &path, QByteArrayView contents, QString *error)
{
    OutputFile file(path);
    if (file.open() && file.write(contents) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace outputfile
