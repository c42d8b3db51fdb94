// The lock file reader, on whatever may lie in a lock's place.
//
// The first byte chooses what is planted at the lock path (a regular file of
// the rest of the input, young or a minute old, a symlink to such a file, a
// dangling symlink, a directory, a FIFO); the rest is the file's content.
// Then the lock is inspected and taken as a port open would. Must hold:
// the owner read from the content is a positive PID; inspecting changes
// nothing; only a regular file whose owner is gone (or, a minute old, names
// none) is ever replaced; a taken lock names this process and goes on release.

#include "seriallink/PortLockFile.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using seriallink::PortLockFile;

QByteArray lockDir;
const QByteArray Device = QByteArrayLiteral("/dev/ttyFUZZ0");

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "lock file check failed: %s\n", what);
    std::abort();
}

void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

enum Planted { YoungFile, OldFile, LinkToFile, DanglingLink, Directory, Fifo, PlantedKinds };

void writeFile(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "cannot write the planted file");
    check(::write(fd, content.constData(), size_t(content.size())) == content.size(), "short planted write");
    ::close(fd);
}

void makeOld(const QByteArray &path)
{
    const timeval then[2] = {{std::time(nullptr) - 60, 0}, {std::time(nullptr) - 60, 0}};
    ::lutimes(path.constData(), then);
}

void removeAll(const QByteArray &lockPath)
{
    ::unlink(lockPath.constData());
    ::rmdir(lockPath.constData());
    ::unlink((lockDir + "/target").constData());
}

struct Snapshot {
    mode_t type = 0;
    ino_t inode = 0;
    QByteArray content;

    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const QByteArray &path)
{
    Snapshot taken;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return taken;
    taken.type = info.st_mode & S_IFMT;
    taken.inode = info.st_ino;
    if (S_ISREG(info.st_mode)) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        char buffer[PortLockFile::ReadLimit + 1];
        const ssize_t got = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
        if (fd >= 0)
            ::close(fd);
        taken.content = QByteArray(buffer, got > 0 ? got : 0);
    }
    return taken;
}

void removeLockDir()
{
    if (!lockDir.isEmpty())
        ::rmdir(lockDir.constData());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QByteArray dirTemplate = QDir::tempPath().toLocal8Bit() + "/km40-fuzz-locks.XXXXXX";
    if (!::mkdtemp(dirTemplate.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    lockDir = dirTemplate;
    std::atexit(removeLockDir);
    ::setenv(PortLockFile::DirectoryVariable, lockDir.constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const Planted planted = Planted(data[0] % PlantedKinds);
    const QByteArray content(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));

    const std::optional<pid_t> owner = PortLockFile::ownerPid(content.left(PortLockFile::ReadLimit));
    check(!owner || *owner > 0, "owner PID not positive");
    const QString program = PortLockFile::ownerProgram(content);
    check(program.isEmpty() || owner, "a program without an owner");
    check(!program.contains(QLatin1Char('\n')), "program name spans lines");

    PortLockFile lock(Device);
    const QByteArray path = lock.path();
    const QByteArray target = lockDir + "/target";
    removeAll(path);
    switch (planted) {
    case YoungFile:
        writeFile(path, content);
        break;
    case OldFile:
        writeFile(path, content);
        makeOld(path);
        break;
    case LinkToFile:
        writeFile(target, content);
        check(::symlink(target.constData(), path.constData()) == 0, "cannot plant a symlink");
        break;
    case DanglingLink:
        check(::symlink("/nonexistent/lock", path.constData()) == 0, "cannot plant a symlink");
        break;
    case Directory:
        check(::mkdir(path.constData(), 0755) == 0, "cannot plant a directory");
        makeOld(path);
        break;
    case Fifo:
        check(::mkfifo(path.constData(), 0644) == 0, "cannot plant a FIFO");
        makeOld(path);
        break;
    case PlantedKinds:
        break;
    }
    const bool regular = planted == YoungFile || planted == OldFile;
    const Snapshot before = snapshot(path);

    const PortLockFile::Finding finding = lock.inspect();
    check(snapshot(path) == before, "inspecting changed the lock path");
    using Kind = PortLockFile::Finding::Kind;
    if (!regular)
        check(finding.kind == Kind::Odd, "a lock path that is no regular file was not taken for odd");
    if (finding.keepsPortBusy())
        check(!finding.reason.isEmpty() && !finding.reason.contains(QLatin1Char('\n')),
              "busy without a one-line reason");
    if (finding.holder)
        check(owner && finding.holder->pid == *owner, "holder differs from the owner read");

    const PortLockFile::Outcome outcome = lock.acquire();
    if (finding.keepsPortBusy()) {
        check(outcome == PortLockFile::Outcome::Busy, "a busy lock was taken");
        check(snapshot(path) == before, "a busy lock path was changed");
    } else {
        check(regular, "an odd lock path was judged");
        check(outcome == PortLockFile::Outcome::Held, "a free lock was not taken");
        check(PortLockFile::ownerPid(snapshot(path).content) == ::getpid(), "the taken lock does not name us");
        lock.release();
        check(snapshot(path).type == 0, "the released lock stayed");
    }
    removeAll(path);
    return 0;
}
