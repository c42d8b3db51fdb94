/*
 * Marks a serial device as in use through a lock file that other programs can read. acquire() asks
 * inspect() what stands at the lock path, and judge() settles whether a regular file there still
 * has a live owner. A stale file is unlinked and a finished temporary file is hard-linked into its
 * place, so link() decides between racing openers. A held path also enters a process-wide set,
 * which judge() consults for locks carrying our own PID and an exit handler uses for removal.
 * While held, the file's modification time is renewed by a timer or by callers of refreshIfDue(),
 * until release() or the destructor.
 */
#include "seriallink/PortLockFile.h"

#include "seriallink/LockFileContent.h"
#include "seriallink/PrintablePath.h"

#include <QCoreApplication>
#include <QString>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seriallink {

namespace {

using Finding = PortLockFile::Finding;

// A lock file without a readable owner may be one that its program is still
// writing (some create the file first and write it after); older ones are
// left-overs.
constexpr time_t OwnerlessLockGraceSeconds = 5;

// The lock files this process holds, removed at exit should an open port
// never be closed.
std::set<QByteArray> &locksHeldHere()
{
    // The set is allocated and never freed on purpose: a plain static set would be destroyed
    // before the exit handler registered here runs, and the handler still walks it.
    static std::set<QByteArray> *held = [] {
        std::atexit([] {
            for (const QByteArray &path : locksHeldHere())
                ::unlink(path.constData());
        });
        return new std::set<QByteArray>;
    }();
    return *held;
}

const char *kindOfFile(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device node";
    return "no regular file";
}

// Also builds Stale findings, for which keepsPortBusy() is false; the holder stays empty unless
// the caller fills it in.
Finding busyFinding(Finding::Kind kind, const QString &reason)
{
    Finding finding;
    finding.kind = kind;
    finding.reason = reason;
    return finding;
}

Finding oddFinding(const QByteArray &path, mode_t mode)
{
    return busyFinding(Finding::Kind::Odd,
                       QStringLiteral("lock file %1 is %2, not a regular file")
                           .arg(printablePath(path), QString::fromLatin1(kindOfFile(mode))));
}

Finding unreadableFinding(const QByteArray &path, int error)
{
    return busyFinding(Finding::Kind::Unreadable,
                       QStringLiteral("lock file %1 cannot be read: %2")
                           .arg(printablePath(path), QString::fromLocal8Bit(std::strerror(error))));
}

bool processIsAlive(pid_t pid)
{
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it exists but
    // belongs to another user, so it counts as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The name Qt's lock files carry: the running program's file name, which Qt
// compares with the owner's executable when it checks a lock.
QByteArray programName()
{
    char target[4096];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target - 1);
    if (length <= 0)
        return QByteArrayLiteral("km40");
    // readlink() adds no terminating NUL, so the length it returned bounds the text.
    QByteArray path(target, length);
    // Linux appends these 10 characters when the running executable was deleted or replaced on
    // disk; the plain name is wanted even then.
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path.mid(path.lastIndexOf('/') + 1);
}

QByteArray lockText()
{
    return QByteArray::number(::getpid()) + '\n' + programName() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n';
}

bool writeAll(int fd, const QByteArray &bytes)
{
    // write() may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from `done` until everything is out.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

PortLockFile::PortLockFile(const QByteArray &devicePath)
    : path_(directory() + '/' + fileName(devicePath))
{}

PortLockFile::~PortLockFile()
{
    release();
}

QByteArray PortLockFile::directory()
{
    // An empty value counts as unset.
    const QByteArray chosen = qgetenv(DirectoryVariable);
    if (!chosen.isEmpty())
        return chosen;
    struct stat info {};
    if (::stat("/run/lock", &info) == 0 && S_ISDIR(info.st_mode))
        return QByteArrayLiteral("/run/lock");
    return QByteArrayLiteral("/var/lock");
}

QByteArray PortLockFile::fileName(const QByteArray &devicePath)
{
    // Without any '/', lastIndexOf() gives -1 and mid(0) keeps the whole name.
    QByteArray name =
        devicePath.startsWith("/dev/") ? devicePath.mid(5) : devicePath.mid(devicePath.lastIndexOf('/') + 1);
    name.replace('/', '_');
    return QByteArrayLiteral("LCK..") + name;
}

PortLockFile::Finding PortLockFile::inspect() const
{
    // lstat() looks at the path itself, so a symbolic link is reported as odd instead of being
    // followed to its target.
    struct stat found {};
    if (::lstat(path_.constData(), &found) != 0)
        return errno == ENOENT ? Finding{} : unreadableFinding(path_, errno);
    if (!S_ISREG(found.st_mode))
        return oddFinding(path_, found.st_mode);
    // The path may be swapped after the lstat() above: O_NOFOLLOW refuses a new link, and
    // O_NONBLOCK keeps a FIFO from blocking the open until a writer comes.
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT)
            return Finding{};
        if (errno == ELOOP)
            return oddFinding(path_, S_IFLNK); // replaced by a link just now
        return unreadableFinding(path_, errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return oddFinding(path_, opened.st_mode);
    }
    QByteArray content(PortLockFile::ReadLimit, '\0');
    const ssize_t got = ::read(fd, content.data(), size_t(content.size()));
    // Saved at once, because close() may overwrite errno.
    const int readError = errno;
    ::close(fd);
    if (got < 0)
        return unreadableFinding(path_, readError);
    content.resize(got);
    // The time comes from the open descriptor, so content and age belong to the same file even if
    // the path has been replaced meanwhile.
    return judge(content, opened.st_mtime);
}

PortLockFile::Finding PortLockFile::judge(const QByteArray &content, time_t modified) const
{
    const std::optional<pid_t> owner = lockOwnerPid(content);
    if (!owner) {
        // An ownerless file changed 3 s ago is still Live, one changed 5 s ago is Stale. A
        // modification time in the future gives a negative age and counts as Live.
        if (std::time(nullptr) - modified < OwnerlessLockGraceSeconds)
            return busyFinding(
                Finding::Kind::Live,
                QStringLiteral("lock file %1 names no owner yet (being written)").arg(printablePath(path_)));
        return busyFinding(Finding::Kind::Stale, QString());
    }
    // For our own PID kill() would always report a live process, yet PIDs are reused and the file
    // may predate us. The set tells the two apart, and it also makes a second PortLockFile on the
    // same path in this process find the port busy.
    const bool live = *owner == ::getpid() ? locksHeldHere().count(path_) != 0 // else left by an earlier process
                                           : processIsAlive(*owner);
    if (!live)
        return busyFinding(Finding::Kind::Stale, QString());
    QString program = lockOwnerProgram(content);
    if (program.isEmpty())
        program = programOfProcess(*owner);
    Finding finding =
        busyFinding(Finding::Kind::Live,
                    QStringLiteral("locked by %1 (PID %2) in %3")
                        .arg(program.isEmpty() ? QStringLiteral("a process") : printablePath(program.toUtf8()))
                        .arg(*owner)
                        .arg(printablePath(path_)));
    finding.holder = PortHolder{*owner, program};
    return finding;
}

PortLockFile::Outcome PortLockFile::acquire()
{
    if (held_)
        return Outcome::Held;
    lastFinding_ = Finding{};
    // The temporary file lies in the lock directory because a hard link cannot cross file systems.
    const QByteArray temporary = directory() + "/LTMP." + QByteArray::number(::getpid());
    // A few rounds: a stale lock removed here may be replaced by a racing
    // opener before ours is linked in.
    for (int round = 0; round < 3; ++round) {
        const Finding existing = inspect();
        if (existing.keepsPortBusy()) {
            lastFinding_ = existing;
            return Outcome::Busy;
        }
        // Only a regular file is ever judged stale; unlink() takes no folder.
        if (existing.kind == Finding::Kind::Stale && ::unlink(path_.constData()) != 0 && errno != ENOENT)
            return Outcome::NotCreated; // stale, but not ours to remove
        ::unlink(temporary.constData()); // a left-over of an earlier process of this number
        // O_EXCL makes the creation fail if anything already stands at this name, so no existing
        // file is written into.
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOMEM)) {
            // Not the directory's refusal: the lock could be made, and must be.
            lastFinding_.reason = QStringLiteral("cannot create lock file %1: %2")
                                      .arg(printablePath(path_), QString::fromLocal8Bit(std::strerror(errno)));
            return Outcome::Failed;
        }
        if (fd < 0)
            return Outcome::NotCreated;
        const bool written = writeAll(fd, lockText());
        ::close(fd);
        // link() fails with EEXIST when the path is taken, where rename() would silently replace
        // another program's lock.
        const bool linked = written && ::link(temporary.constData(), path_.constData()) == 0;
        const int linkError = errno;
        ::unlink(temporary.constData());
        if (linked) {
            held_ = true;
            locksHeldHere().insert(path_);
            keepFresh();
            return Outcome::Held;
        }
        // EEXIST means that another opener put its lock there after inspect() looked, so the next
        // round judges that one. Other errors would not go away by trying again.
        if (!written || linkError != EEXIST)
            return Outcome::NotCreated;
    }
    // All three rounds lost the race. If the path looks absent or stale at this moment, a Live
    // finding is made up so that Busy still comes with a reason.
    lastFinding_ = inspect();
    if (!lastFinding_.keepsPortBusy())
        lastFinding_ = busyFinding(Finding::Kind::Live,
                                   QStringLiteral("lock file %1 keeps being replaced").arg(printablePath(path_)));
    return Outcome::Busy;
}

void PortLockFile::keepFresh()
{
    // Without an application object there is no event loop to run a timer; the file then stays
    // fresh only through calls to refreshIfDue().
    if (!QCoreApplication::instance())
        return;
    refresher_ = std::make_unique<QTimer>();
    QObject::connect(refresher_.get(), &QTimer::timeout, [this] { refreshIfDue(); });
    refresher_->start(RefreshIntervalMs);
}

void PortLockFile::refreshIfDue()
{
    if (!held_)
        return;
    struct stat info {};
    if (::lstat(path_.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Modified at 100.9 s and now 106.0 s gives 6 * 1000 - 900 = 5100 ms. The limit below is 4900
    // ms, so a timer tick that comes slightly early still touches the file instead of leaving it
    // for another full interval.
    const long long ageMs =
        (now.tv_sec - info.st_mtim.tv_sec) * 1000LL + (now.tv_nsec - info.st_mtim.tv_nsec) / 1000000;
    // A clock set back makes the file look young for a while: touched all the same.
    if (ageMs >= RefreshIntervalMs - 100 || ageMs < -1000)
        ::utimensat(AT_FDCWD, path_.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void PortLockFile::release()
{
    if (!held_)
        return;
    refresher_.reset();
    held_ = false;
    // Dropped before the file is examined: should the path now hold another program's lock, the
    // exit handler must not delete it.
    locksHeldHere().erase(path_);
    // Another program may have judged our lock stale and put its own there.
    struct stat info {};
    if (::lstat(path_.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const int fd = ::open(path_.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    QByteArray content(PortLockFile::ReadLimit, '\0');
    const ssize_t got = ::read(fd, content.data(), size_t(content.size()));
    ::close(fd);
    // A failed read returns -1 and is treated as empty content.
    content.resize(got > 0 ? got : 0);
    if (lockTextPid(content) == ::getpid())
        ::unlink(path_.constData());
}

} // namespace seriallink
