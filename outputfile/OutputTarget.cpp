/*
 * Decides what an output path stands for and whether it may be written, without opening the
 * target. OutputTarget::of first walks the symbolic links by hand, then asks the kernel about the
 * path as given and checks that both agree before a file is created or replaced. OutputFile::open
 * tries descriptorNamed first and otherwise acts on the kind returned here.
 */
#include "outputfile/OutputTarget.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace outputfile {

namespace {

constexpr int MaxLinkHops = 40;

// The kind stays at its default, Refused. OutputFile::open shows `reason` when there is one and
// the system's text for `error` otherwise.
OutputTarget refused(int error, const QString &reason = QString())
{
    OutputTarget target;
    target.error = error;
    target.reason = reason;
    return target;
}

// A false with *error left untouched means the sharing rule refused the link; a failed stat sets
// *error.
bool mayFollow(const QByteArray &link, const struct stat &linkStatus, int *error)
{
    struct stat folder {};
    if (::stat(folderOf(link).constData(), &folder) != 0) {
        *error = errno;
        return false;
    }
    // Both bits must be set: mode 1777 counts as shared, 0777 and 1755 do not.
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

// In a sticky folder only the file's owner, the folder's owner or root may
// replace a file; the rename would say so only after all the work.
int mayReplace(const QByteArray &file, const struct stat &fileStatus)
{
    struct stat folder {};
    if (::stat(folderOf(file).constData(), &folder) != 0)
        return errno;
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && fileStatus.st_uid != user && folder.st_uid != user)
        return EPERM;
    return 0;
}

} // namespace

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int OutputTarget::descriptorNamed(const QByteArray &path)
{
    if (path == "-" || path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const QByteArrayView folder : {QByteArrayView("/dev/fd/"), QByteArrayView("/proc/self/fd/")}) {
        if (!path.startsWith(folder))
            continue;
        const QByteArrayView number = QByteArrayView(path).sliced(folder.size());
        // Nine digits at most always fit an int; "/dev/fd/3x" gives -1 and is then handled as an
        // ordinary path.
        bool isNumber = !number.isEmpty() && number.size() <= 9;
        for (const char c : number)
            isNumber = isNumber && c >= '0' && c <= '9';
        return isNumber ? number.toInt() : -1;
    }
    return -1;
}

OutputTarget OutputTarget::of(const QByteArray &path)
{
    if (path.isEmpty())
        return refused(ENOENT);
    // The walk ends at the last name of the chain, there or not yet there.
    OutputTarget target;
    target.resolved = path;
    struct stat last {};
    int lastError = 0;
    for (int hops = 0;; ++hops) {
        if (::lstat(target.resolved.constData(), &last) != 0) {
            lastError = errno;
            break;
        }
        if (!S_ISLNK(last.st_mode))
            break;
        // Forty links are followed; a forty-first ends the walk, so a loop of links cannot run
        // forever.
        if (hops == MaxLinkHops)
            return refused(ELOOP);
        int error = 0;
        if (!mayFollow(target.resolved, last, &error))
            return refused(
                error, error ? QString() : QStringLiteral("a link of another user in a shared folder is not followed"));
        QByteArray link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.resolved.constData(), link.data(), size_t(link.size()));
        // readlink cuts a long text silently, so a full buffer may hold only part of the link.
        if (n < 0 || n == link.size())
            return refused(n < 0 ? errno : ENAMETOOLONG);
        link.truncate(n);
        // A relative link counts from its own folder: /a/b/l pointing to ../c becomes /a/b/../c.
        target.resolved = link.startsWith('/') ? link : folderOf(target.resolved) + '/' + link;
        target.viaLink = true;
    }
    if (lastError != 0 && lastError != ENOENT)
        return refused(lastError);

    // What the kernel itself finds at the path: this also follows the links
    // of /proc (/dev/stdout), which name no path of their own.
    if (::stat(path.constData(), &target.status) != 0) {
        // A new file needs ENOENT from both the walk and the kernel; a disagreement is refused.
        if (errno != ENOENT || lastError != ENOENT)
            return refused(errno);
        if (target.resolved.endsWith('/'))
            return refused(EISDIR);
        target.kind = Kind::NewFile;
        return target;
    }
    const mode_t type = target.status.st_mode & S_IFMT;
    if (type == S_IFREG) {
        // The rename goes by name, so the name the walk reached must be the very file the kernel
        // found. `last` is filled only when lastError is 0, hence the order of the tests.
        if (lastError != 0 || !sameFile(last, target.status))
            return refused(0, changedReason());
        // A rename needs no write permission on the file it replaces, so without this check a
        // read-only file would be replaced. AT_EACCESS tests the effective user, not the real one.
        if (::faccessat(AT_FDCWD, target.resolved.constData(), W_OK, AT_EACCESS) != 0)
            return refused(errno);
        if (const int error = mayReplace(target.resolved, target.status))
            return refused(error);
        target.kind = Kind::RegularFile;
        return target;
    }
    if (type == S_IFCHR || type == S_IFIFO) {
        target.kind = Kind::InPlace;
        return target;
    }
    if (type == S_IFDIR)
        return refused(EISDIR);
    if (type == S_IFSOCK)
        return refused(0, QStringLiteral("a socket is not written as output"));
    if (type == S_IFBLK)
        return refused(0, QStringLiteral("a block device is not written as output"));
    return refused(0, QStringLiteral("not a file that can be written as output"));
}

} // namespace outputfile
