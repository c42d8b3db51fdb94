// The lock file beside a port: whatever lies in its place, a port opens only
// when no live holder and nothing odd is there, and nothing but a stale
// regular file is ever removed; an open port keeps its lock fresh by its own
// work, with no event loop running (this test has no application object).
#include "seriallink/PortInventory.h"
#include "seriallink/PortLockFile.h"
#include "seriallink/SerialPort.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FreePorts.h"

#include <QFile>
#include <QTest>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace seriallink;

namespace {

// Kinds named Live hold our parent's PID, those named Dead or Stale hold the PID of a process that
// is gone. Young or Fresh and Old differ in modification time, which matters for a regular file
// without an owner but not for a directory.
enum class LockKind {
    DanglingSymlink,
    SymlinkToLiveLock,
    FreshDirectory,
    OldDirectory,
    Fifo,
    BinaryLive,
    BinaryDead,
    TextLive,
    TextStale,
    QtFormLive,
    QtFormStale,
    OwnerlessYoung,
    OwnerlessOld,
};

QByteArray lockPathOf(const QString &device)
{
    return PortLockFile::directory() + '/' + PortLockFile::fileName(QFile::encodeName(device));
}

void writeFile(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A lock that is missing or cannot be read gives the same empty result as an empty file.
QByteArray readFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lutimes changes the entry itself and does not follow a symbolic link. Both the access and the
// modification time are set; ageOf() reads the second.
void makeOld(const QByteArray &path, int seconds)
{
    const timeval then[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    QCOMPARE(::lutimes(path.constData(), then), 0);
}

// The lock form that holds the PID as a raw int in the machine's byte order: 812 is 0x32c, so a
// little-endian machine with 4-byte ints stores 2c 03 00 00.
QByteArray binaryPid(pid_t pid)
{
    const int value = pid;
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Puts a lock of `kind` in place; the live owner is our parent (ctest, or
// the shell), which outlives the test.
void plantLock(LockKind kind, const QByteArray &path)
{
    const pid_t live = ::getppid();
    switch (kind) {
    case LockKind::DanglingSymlink:
        QCOMPARE(::symlink("/nonexistent/lock", path.constData()), 0);
        break;
    // The target is a lock with a live owner, so a check that followed the link would report a
    // holder; the row expects the link itself to be refused, with no holder.
    case LockKind::SymlinkToLiveLock:
        writeFile(path + ".target", QByteArray::number(live) + '\n');
        QCOMPARE(::symlink((path + ".target").constData(), path.constData()), 0);
        break;
    case LockKind::FreshDirectory:
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
        break;
    case LockKind::OldDirectory:
        QCOMPARE(::mkdir(path.constData(), 0755), 0);
        makeOld(path, 60);
        break;
    // Opening a FIFO for reading normally waits for a writer, and here there is none. The type has
    // to be judged before the file is opened, or a plain open would hang.
    case LockKind::Fifo:
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        makeOld(path, 60);
        break;
    case LockKind::BinaryLive:
        writeFile(path, binaryPid(live));
        break;
    case LockKind::BinaryDead:
        writeFile(path, binaryPid(deadPid()));
        break;
    case LockKind::TextLive:
        writeFile(path, QByteArray::number(live).rightJustified(10, ' ') + '\n');
        break;
    case LockKind::TextStale:
        writeFile(path, QByteArray::number(deadPid()).rightJustified(10, ' ') + '\n');
        break;
    case LockKind::QtFormLive:
        writeFile(path, QByteArray::number(live) + "\nminicom\nlocalhost\n");
        break;
    case LockKind::QtFormStale:
        writeFile(path, QByteArray::number(deadPid()) + "\nminicom\nlocalhost\n");
        break;
    case LockKind::OwnerlessYoung:
        writeFile(path, QByteArray());
        break;
    // Removal needs both conditions: no PID in the content and enough age. The empty file above
    // lacks the age and still blocks the port.
    case LockKind::OwnerlessOld:
        writeFile(path, QByteArray("garbage\n"));
        makeOld(path, 60);
        break;
    }
}

// lstat reports a symbolic link as a link instead of what it leads to. Zero means that nothing
// could be found there, as no file type has that value.
mode_t typeAt(const QByteArray &path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Seconds since the file at `path` was last modified.
long long ageOf(const QByteArray &path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return -1;
    return ::time(nullptr) - info.st_mtime;
}

} // namespace

// Lets the test data table carry LockKind as a column type, which QFETCH then reads back.
Q_DECLARE_METATYPE(LockKind)

class PortLockFileTest : public QObject {
    Q_OBJECT

private slots:
    void whatLiesInTheLocksPlace_data();
    void whatLiesInTheLocksPlace();
    void lockStaysFreshWithoutEventLoop_data();
    void lockStaysFreshWithoutEventLoop();
    void programOfQtFormLock_data();
    void programOfQtFormLock();
};

void PortLockFileTest::whatLiesInTheLocksPlace_data()
{
    QTest::addColumn<LockKind>("kind");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("reason"); // a part of the refusal's detail
    QTest::addColumn<bool>("holderKnown"); // the holder is our parent

    QTest::newRow("dangling symlink") << LockKind::DanglingSymlink << false << "is a symbolic link" << false;
    QTest::newRow("symlink to a live lock") << LockKind::SymlinkToLiveLock << false << "is a symbolic link" << false;
    QTest::newRow("directory") << LockKind::FreshDirectory << false << "is a directory" << false;
    QTest::newRow("directory older than 5 s") << LockKind::OldDirectory << false << "is a directory" << false;
    QTest::newRow("FIFO") << LockKind::Fifo << false << "is a FIFO" << false;
    QTest::newRow("binary PID, live") << LockKind::BinaryLive << false << "locked by" << true;
    QTest::newRow("binary PID, dead") << LockKind::BinaryDead << true << "" << false;
    QTest::newRow("text, live") << LockKind::TextLive << false << "locked by" << true;
    QTest::newRow("text, stale") << LockKind::TextStale << true << "" << false;
    QTest::newRow("Qt form, live") << LockKind::QtFormLive << false << "locked by minicom" << true;
    QTest::newRow("Qt form, stale") << LockKind::QtFormStale << true << "" << false;
    QTest::newRow("ownerless, being written") << LockKind::OwnerlessYoung << false << "names no owner yet" << false;
    QTest::newRow("ownerless, a minute old") << LockKind::OwnerlessOld << true << "" << false;
}

void PortLockFileTest::whatLiesInTheLocksPlace()
{
    QFETCH(LockKind, kind);
    QFETCH(bool, opens);
    QFETCH(QString, reason);
    QFETCH(bool, holderKnown);

    FreePorts ports{"COM1"};
    const QByteArray lockPath = lockPathOf(ports.line("COM1").slavePath());
    plantLock(kind, lockPath);
    // Taken before the listing and the open, so that a lock removed or replaced by another kind of
    // file shows up afterwards.
    const mode_t planted = typeAt(lockPath);

    // The listing sees what an open would, and changes nothing.
    const QList<PortEntry> listed = PortInventory::listPorts().ports;
    QCOMPARE(listed.size(), 1);
    // The listing runs before the open because a successful open replaces a stale lock. Such a
    // port is listed as free while the stale file still lies there.
    QCOMPARE(listed[0].state, opens ? PortEntry::State::Free : PortEntry::State::Busy);
    QCOMPARE(typeAt(lockPath), planted);

    SerialPort port;
    port.open(QStringLiteral("COM1"));
    QCOMPARE(port.isOpen(), opens);
    if (!opens) {
        QCOMPARE(port.lastStatus().refusal, OpenRefusal::Busy);
        QVERIFY2(port.lastStatus().detail.contains(reason), qPrintable(port.lastStatus().detail));
        QVERIFY(port.lastStatus().detail.contains(QFile::decodeName(lockPath)));
        QCOMPARE(listed[0].detail, port.lastStatus().detail);
        QCOMPARE(port.lastStatus().holder.has_value(), holderKnown);
        QCOMPARE(listed[0].holder.has_value(), holderKnown);
        if (holderKnown)
            QCOMPARE(port.lastStatus().holder->pid, ::getppid());
        QCOMPARE(typeAt(lockPath), planted); // left as it was
        return;
    }
    // The stale lock has given way to one that names this process, and closing the port then
    // removes it.
    QCOMPARE(PortLockFile::ownerPid(readFile(lockPath)), std::optional<pid_t>(::getpid()));
    port.close();
    QCOMPARE(typeAt(lockPath), mode_t(0));
}

void PortLockFileTest::lockStaysFreshWithoutEventLoop_data()
{
    QTest::addColumn<QString>("work");
    for (const char *work : {"read", "write", "purge", "line check"})
        QTest::newRow(work) << QString::fromLatin1(work);
}

void PortLockFileTest::lockStaysFreshWithoutEventLoop()
{
    QFETCH(QString, work);
    FreePorts ports{"COM1"};
    const QByteArray lockPath = lockPathOf(ports.line("COM1").slavePath());
    CommandPort port;
    port.open(QStringLiteral("COM1"));
    QVERIFY(port.isOpen());

    makeOld(lockPath, 60); // as a lock looks that nobody touched for a minute
    // Confirms the starting point: without an old lock, the check for less than 30 s at the end
    // would hold even if the work touched nothing.
    QVERIFY(ageOf(lockPath) >= 59);
    if (work == QLatin1String("read")) {
        RxBlock block{};
        port.read(block);
    } else if (work == QLatin1String("write")) {
        port.writeByte(0x4d);
    } else if (work == QLatin1String("purge")) {
        port.purge();
    } else {
        // Nothing has happened to the line, so the check has to return false; it still has to
        // refresh the lock.
        QVERIFY(!port.checkLine());
    }
    // The work must bring the age from about 60 s to near 0. A missing lock gives -1 and would get
    // through this check, so the owner is read as well.
    QVERIFY2(ageOf(lockPath) < 30, "Qt's serial port class would take the lock for stale");
    QCOMPARE(PortLockFile::ownerPid(readFile(lockPath)), std::optional<pid_t>(::getpid()));
}

void PortLockFileTest::programOfQtFormLock_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("program");
    QTest::newRow("Qt form") << QByteArray("812\nminicom\nhost\n") << "minicom";
    QTest::newRow("10 columns") << QByteArray("       812\n") << "";
    // mini could be the first part of a name still being written, so without its line end it is
    // not taken as the program.
    QTest::newRow("program line not ended") << QByteArray("812\nmini") << "";
    QTest::newRow("binary") << binaryPid(812) << "";
    // Without a PID in the first line the content is not in Qt's form, and its second line names
    // no program.
    QTest::newRow("no owner") << QByteArray("x\nminicom\nhost\n") << "";
}

void PortLockFileTest::programOfQtFormLock()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, program);
    QCOMPARE(PortLockFile::ownerProgram(content), program);
}

QTEST_APPLESS_MAIN(PortLockFileTest)
#include "tst_portlockfile.moc"
