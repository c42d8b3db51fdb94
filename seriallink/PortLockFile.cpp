#include "seriallink/PortLockFile.h"

#include <QCoreApplication>
#include <QString>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seriallink {

namespace {

// A lock file without a readable owner may be one that its program is still
// writing (some create the file first and write it after); older ones are
// left-overs.
constexpr time_t OwnerlessLockGraceSeconds = 5;

// The lock files this process holds, removed at exit should an open port
// never be closed.
std::set<QByteArray> &locksHeldHere()
{
    static std::set<QByteArray> *held = [] {
        std::atexit([] {
            for (const QByteArray &path : locksHeldHere())
                ::unlink(path.constData());
        });
        return new std::set<QByteArray>;
    }();
    return *held;
}

// What a lock file holds: nothing when there is none; Unreadable for one we
// may not read, which we cannot judge and so respect.
const QByteArray Unreadable = QByteArrayLiteral("\0unreadable");

std::optional<QByteArray> readSmallFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<QByteArray>(Unreadable);
    QByteArray text(128, '\0');
    const ssize_t got = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    text.resize(got > 0 ? got : 0);
    return text;
}

bool isYoungerThan(const QByteArray &path, time_t seconds)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    return std::time(nullptr) - info.st_mtime < seconds;
}

bool processIsAlive(pid_t pid)
{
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
    QByteArray path(target, length);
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
    QByteArray name =
        devicePath.startsWith("/dev/") ? devicePath.mid(5) : devicePath.mid(devicePath.lastIndexOf('/') + 1);
    name.replace('/', '_');
    return QByteArrayLiteral("LCK..") + name;
}

std::optional<pid_t> PortLockFile::ownerPid(const QByteArray &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long long pid = 0;
    const qsizetype firstDigit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        pid = pid * 10 + (text[i] - '0');
        if (pid > 0x7fffffff)
            return std::nullopt;
    }
    if (i == firstDigit || pid <= 0)
        return std::nullopt;
    if (i < text.size() && text[i] != '\n' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
        return std::nullopt;
    return pid_t(pid);
}

bool PortLockFile::isLive(const QByteArray &text) const
{
    if (text == Unreadable)
        return true;
    const std::optional<pid_t> owner = ownerPid(text);
    if (!owner)
        return isYoungerThan(path_, OwnerlessLockGraceSeconds);
    if (*owner == ::getpid())
        return locksHeldHere().count(path_) != 0; // else left by an earlier process of that number
    return processIsAlive(*owner);
}

bool PortLockFile::heldByAnother() const
{
    if (held_)
        return false;
    const std::optional<QByteArray> existing = readSmallFile(path_);
    return existing && isLive(*existing);
}

PortLockFile::Outcome PortLockFile::acquire()
{
    if (held_)
        return Outcome::Held;
    const QByteArray temporary = directory() + "/LTMP." + QByteArray::number(::getpid());
    // A few rounds: a stale lock removed here may be replaced by a racing
    // opener before ours is linked in.
    for (int round = 0; round < 3; ++round) {
        if (const std::optional<QByteArray> existing = readSmallFile(path_)) {
            if (isLive(*existing))
                return Outcome::Busy;
            if (::unlink(path_.constData()) != 0 && errno != ENOENT)
                return Outcome::NotCreated; // stale, but not ours to remove
        }
        ::unlink(temporary.constData()); // a left-over of an earlier process of this number
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            return Outcome::NotCreated;
        const bool written = writeAll(fd, lockText());
        ::close(fd);
        const bool linked = written && ::link(temporary.constData(), path_.constData()) == 0;
        const int linkError = errno;
        ::unlink(temporary.constData());
        if (linked) {
            held_ = true;
            locksHeldHere().insert(path_);
            keepFresh();
            return Outcome::Held;
        }
        if (!written || linkError != EEXIST)
            return Outcome::NotCreated;
    }
    return Outcome::Busy;
}

void PortLockFile::keepFresh()
{
    if (!QCoreApplication::instance())
        return;
    refresher_ = std::make_unique<QTimer>();
    QObject::connect(refresher_.get(), &QTimer::timeout,
                     [path = path_] { ::utimensat(AT_FDCWD, path.constData(), nullptr, AT_SYMLINK_NOFOLLOW); });
    refresher_->start(RefreshIntervalMs);
}

void PortLockFile::release()
{
    if (!held_)
        return;
    refresher_.reset();
    held_ = false;
    locksHeldHere().erase(path_);
    // Another program may have judged our lock stale and put its own there.
    const std::optional<QByteArray> text = readSmallFile(path_);
    if (text && ownerPid(*text) == ::getpid())
        ::unlink(path_.constData());
}

} // namespace seriallink
