// Who may have a port: other holders keep it busy, only a terminal that is no
// console is a port, the line is left as found, a refused permission is told.
#include "seriallink/ConsoleDevices.h"
#include "seriallink/DescriptorHeadroom.h"
#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PermissionHint.h"
#include "seriallink/PortInventory.h"
#include "seriallink/PortLockFile.h"
#include "seriallink/PortNames.h"
#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"
#include "sim/PtyLine.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FakePortList.h"
#include "tests/support/FreePorts.h"
#include "tests/support/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace seriallink;

namespace {

// Ways in which a port can look taken. heldPortsAreBusy() runs each through a discovery and a
// selection; StaleLock and OwnerlessOldLock are the two that must not keep the port from being
// opened.
enum class Holder {
    PlainOpen,
    ExclusiveFlag,
    LiveLock,
    LiveQtLock,
    StaleLock,
    LockBeingWritten, // no owner in it yet, just created
    OwnerlessOldLock, // no owner in it, a minute old
    OwnSecondOpen,
};

// Asks the library for both the folder and the name, so the tests look where a SerialPort puts its
// lock. For /dev/pts/5 the name is LCK..pts_5, as lockNames() checks.
QByteArray lockPathOf(const QString &device)
{
    return PortLockFile::directory() + '/' + PortLockFile::fileName(QFile::encodeName(device));
}

// A missing file reads as empty, so a caller that has to tell the two apart must ask
// QFile::exists() as well.
QByteArray readFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The QVERIFY marks the test as failed but returns only from this
// helper, so the caller still runs on to its next line.
void writeFile(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(QFile::decodeName(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Compares flags and both speeds; the control characters in c_cc are not looked at.
bool sameLine(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Only returns the settings: the caller has to apply them with tcsetattr(). Line editing, echo and
// CR translation at 9600 baud differ from what an open port uses, which lineIsLeftAsFound() relies
// on to see that the port was configured at all.
termios cookedLine(int fd)
{
    termios line{};
    tcgetattr(fd, &line);
    line.c_lflag |= ICANON | ECHO;
    line.c_iflag |= ICRNL;
    cfsetispeed(&line, B9600);
    cfsetospeed(&line, B9600);
    return line;
}

// Another holder of a port, in one of the ways a port is held.
class OtherHolder {
public:
    // The port under test must be tried after this constructor and before the destructor, with
    // verifyUndisturbed() called in between.
    OtherHolder(Holder kind, const QString &device)
        : kind_(kind)
        , lockPath_(lockPathOf(device))
    {
        switch (kind) {
        case Holder::PlainOpen:
        case Holder::ExclusiveFlag:
            // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test, and
            // O_NONBLOCK keeps the open from waiting for a carrier.
            fd_ = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            // The settings applied here are kept, so that verifyUndisturbed() can tell whether a
            // refused opener changed the line.
            lineBefore_ = cookedLine(fd_);
            tcsetattr(fd_, TCSANOW, &lineBefore_);
            if (kind == Holder::ExclusiveFlag)
                ::ioctl(fd_, TIOCEXCL);
            break;
        case Holder::LiveLock: // the 10-column form of terminal programs
            // The parent process serves as owner because it is alive and is not this process. PID
            // 1234 gives six spaces, "1234" and a line end.
            writeFile(lockPath_, QByteArray::number(::getppid()).rightJustified(10, ' ') + '\n');
            break;
        case Holder::LiveQtLock:
            writeFile(lockPath_, QByteArray::number(::getppid()) + "\nminicom\nlocalhost\n");
            break;
        case Holder::StaleLock:
            writeFile(lockPath_, QByteArray::number(deadPid()) + "\nminicom\nlocalhost\n");
            break;
        case Holder::LockBeingWritten:
            // An empty file has no owner, like the old lock below, but its modification time is
            // now. The expected results differ: this one keeps the port busy, the old one does
            // not.
            writeFile(lockPath_, QByteArray());
            break;
        case Holder::OwnerlessOldLock: {
            writeFile(lockPath_, QByteArray("garbage\n"));
            // Sets access and modification time back by 60 seconds. Without this the file would be
            // brand new and could pass for a lock still being written.
            const timeval aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
            ::utimes(lockPath_.constData(), aMinuteAgo);
            break;
        }
        case Holder::OwnSecondOpen:
            // Opened by name, so the device given to the constructor has to be the one COM2 links
            // to; heldPortsAreBusy() sees to that.
            own_.open(QStringLiteral("COM2"));
            break;
        }
    }
    ~OtherHolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // The stale and ownerless locks are left alone on purpose: by now the port under test has
        // replaced them with its own lock, and heldPortsAreBusy() still reads that file after the
        // holder is gone.
        if (kind_ == Holder::LiveLock || kind_ == Holder::LiveQtLock || kind_ == Holder::LockBeingWritten)
            ::unlink(lockPath_.constData());
    }

    // What must hold of the holder after others tried the port.
    void verifyUndisturbed() const
    {
        // Only the two kinds that open the device have a descriptor; for the others fd_ is still
        // -1 and there is no line to compare.
        if (fd_ >= 0) {
            termios line{};
            QCOMPARE(tcgetattr(fd_, &line), 0);
            QVERIFY(sameLine(line, lineBefore_));
        }
        // TIOCGEXCL gives 1 while the exclusive flag is set. An opener that cleared the flag while
        // backing out would leave 0 here.
        if (kind_ == Holder::ExclusiveFlag) {
            int exclusive = 0;
            QCOMPARE(::ioctl(fd_, TIOCGEXCL, &exclusive), 0);
            QCOMPARE(exclusive, 1);
        }
        // The parent's PID must still be in the file, which shows that the refused opener neither
        // removed the lock nor wrote its own over it.
        if (kind_ == Holder::LiveLock || kind_ == Holder::LiveQtLock)
            QVERIFY(readFile(lockPath_).contains(QByteArray::number(::getppid())));
        // The refused second open must not have closed the first one, although both belong to the
        // same process.
        if (kind_ == Holder::OwnSecondOpen)
            QCOMPARE(own_.portName(), QStringLiteral("COM2"));
    }

private:
    Holder kind_;
    QByteArray lockPath_;
    int fd_ = -1;
    // Filled only for PlainOpen and ExclusiveFlag; it stays zeroed for the rest.
    termios lineBefore_{};
    SerialPort own_;
};

// Counts from 1 and includes the last: 4 gives COM1 to COM4, and 0 gives an empty list.
QStringList comItems(int count)
{
    QStringList items;
    for (int n = 1; n <= count; ++n)
        items << QStringLiteral("COM%1").arg(n);
    return items;
}

// What `work` printed on stderr (a few lines at most: they wait in a pipe).
QByteArray stderrOf(const std::function<void()> &work)
{
    // Descriptor 2 itself is pointed at the pipe, so text is caught whether it goes through the
    // stdio stream or straight to the descriptor. That holds for the whole process while `work`
    // runs. With O_NONBLOCK a full pipe makes a write fail, where otherwise it would wait for a
    // reader that comes only after `work` has returned.
    int channel[2];
    if (::pipe2(channel, O_NONBLOCK) != 0)
        return {};
    // Text printed earlier must leave the buffer now, or it would end up in the pipe as if `work`
    // had printed it.
    std::fflush(stderr);
    const int savedStderr = ::dup(2);
    ::dup2(channel[1], 2);
    work();
    // Flushed before descriptor 2 is put back, as anything still buffered would otherwise go to
    // the real stderr and be missed.
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    ::close(channel[1]);
    QByteArray printed(4096, '\0');
    // A single read, so at most 4096 bytes are returned. With nothing printed it gives 0 or -1,
    // and either one becomes an empty result below.
    const ssize_t got = ::read(channel[0], printed.data(), size_t(printed.size()));
    ::close(channel[0]);
    printed.resize(got > 0 ? got : 0);
    return printed;
}

bool opens(SerialPort &port, const QString &name)
{
    return port.open(name) == OpenRefusal::None;
}

} // namespace

// Qt Test runs each private slot as a case of its own, once per row where a slot of the same name
// ending in _data() supplies rows. The ports are pseudo-terminals and links in temporary folders,
// so no serial hardware is needed.
class PortClaimTest : public QObject {
    Q_OBJECT

private slots:
    void heldPortsAreBusy_data();
    void heldPortsAreBusy();
    void exclusiveFlagFoundSetStaysSet();
    void onlyTerminalsArePorts_data();
    void onlyTerminalsArePorts();
    void kernelConsoleIsNeverOpened();
    void consolesListedByTheKernel_data();
    void consolesListedByTheKernel();
    void lineIsLeftAsFound();
    void lockFileIsHeldWhileOpen();
    void lockFileGoesAtExit();
    void lockDirectoryThatRefusesUsLeavesThePortUsable();
    void lockOwner_data();
    void lockOwner();
    void lockNames_data();
    void lockNames();
    void pathsThatAreNotUtf8();
    void refusedPermissionIsReported();
    void refusingFolderIsNamed_data();
    void refusingFolderIsNamed();
    void tooFewDescriptorsRefuseBeforeAnything();
    void commandLinePortArgument_data();
    void commandLinePortArgument();
    void devicePathsKeepThePortRules_data();
    void devicePathsKeepThePortRules();
};

void PortClaimTest::heldPortsAreBusy_data()
{
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<bool>("inDiscovery");
    QTest::addColumn<bool>("free");
    const struct {
        const char *name;
        Holder holder;
        bool free;
    } holders[] = {
        {"plain open", Holder::PlainOpen, false},
        {"exclusive flag", Holder::ExclusiveFlag, false},
        {"live lock file", Holder::LiveLock, false},
        {"live lock file, Qt form", Holder::LiveQtLock, false},
        {"stale lock file", Holder::StaleLock, true},
        {"lock file being written", Holder::LockBeingWritten, false},
        {"ownerless old lock file", Holder::OwnerlessOldLock, true},
        {"our own second open", Holder::OwnSecondOpen, false},
    };
    // Two rows for each holder, so the eight above give sixteen cases with the same expectation on
    // both ways to a port.
    for (const auto &row : holders) {
        QTest::addRow("%s, discovery", row.name) << row.holder << true << row.free;
        QTest::addRow("%s, selection", row.name) << row.holder << false << row.free;
    }
}

void PortClaimTest::heldPortsAreBusy()
{
    QFETCH(Holder, holder);
    QFETCH(bool, inDiscovery);
    QFETCH(bool, free);

    FreePorts ports{"COM2", "COM4"};
    const QString device = ports.line("COM2").slavePath();
    SerialPort port;
    {
        // The inner scope ends the holder before the lock is examined below: the lock of an opened
        // port has to survive the holder going away.
        OtherHolder other(holder, device);
        if (inDiscovery) {
            FakePortList view(comItems(4));
            discoverPorts(port, view, {4, true});
            // COM1 and COM3 are listed in the view but have no line behind them, so they drop out
            // in either case. COM4 is free throughout and shows that a discovery passes over a
            // busy COM2 and still finds a port.
            QCOMPARE(view.items, free ? QStringList({"COM2", "COM4"}) : QStringList{"COM4"});
            QCOMPARE(view.text, free ? QStringLiteral("COM2") : QStringLiteral("COM4"));
        } else {
            // Starts from an open COM4, so the switch to COM2 is tried with a port already in
            // hand. When COM2 is held the selection ends with the status for no connected port.
            FakePortList view({}, QStringLiteral("COM4"));
            QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Opened);
            view.text = QStringLiteral("COM2");
            const SelectionOutcome outcome = selectPort(port, view).outcome;
            QCOMPARE(outcome, free ? SelectionOutcome::Opened : SelectionOutcome::Failed);
            QCOMPARE(view.status,
                     free ? QStringLiteral("Подключен порт COM2") : QStringLiteral("COM порт не подключен"));
            // A busy port is not a refused permission, so no such report may reach the user.
            QCOMPARE(view.refusedReports, QList<QStringList>());
        }
        other.verifyUndisturbed();
    }
    if (free) { // the stale lock gave way to ours
        QCOMPARE(PortLockFile::ownerPid(readFile(lockPathOf(device))), std::optional<pid_t>(::getpid()));
        // Closing removes our lock and does not bring back the text of the stale one it replaced.
        port.close();
        QVERIFY(!QFile::exists(QFile::decodeName(lockPathOf(device))));
    }
}

void PortClaimTest::exclusiveFlagFoundSetStaysSet()
{
    // A holder marked the line exclusive and went away; the flag outlives it.
    FreePorts ports{"COM1"};
    const QByteArray device = QFile::encodeName(ports.line("COM1").slavePath());
    const int marker = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(marker >= 0);
    // The flag belongs to the terminal, not to the descriptor. The master end, which `ports` keeps
    // open, stops the terminal from being torn down when the marker is closed.
    QCOMPARE(::ioctl(marker, TIOCEXCL), 0);
    ::close(marker);

    SerialPort port;
    const bool opened = opens(port, QStringLiteral("COM1"));
    // Linux answers an open of an exclusive terminal with EBUSY unless the process has
    // administrator capability. An ordinary user therefore has to be refused here, and the rest of
    // the case, which needs a successful open, is left out.
    QCOMPARE(opened, ::geteuid() == 0); // only root passes the flag
    port.close();
    if (::geteuid() != 0)
        return;
    // Asked through a new descriptor after the port has closed: a close that cleared the flag
    // regardless of how it was found would give 0.
    const int probe = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int exclusive = 0;
    QCOMPARE(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    ::close(probe);
    QCOMPARE(exclusive, 1);
}

void PortClaimTest::onlyTerminalsArePorts_data()
{
    QTest::addColumn<QString>("kind");
    // None of these is a serial line, though several can be opened for reading and writing without
    // an error, so a successful open alone must not make something a port.
    for (const char *kind : {"regular file", "FIFO", "socket", "directory", "/dev/null", "/dev/zero", "/dev/ptmx"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void PortClaimTest::onlyTerminalsArePorts()
{
    QFETCH(QString, kind);
    FreePorts ports;
    QTemporaryDir place;
    const QByteArray target = QFile::encodeName(place.filePath(QStringLiteral("target")));
    const QByteArray original("original contents\n");
    int keep = -1; // the socket, or the FIFO's reading end
    if (kind == QLatin1String("regular file")) {
        writeFile(target, original);
    } else if (kind == QLatin1String("FIFO")) {
        QCOMPARE(::mkfifo(target.constData(), 0600), 0);
        // Opened without blocking, as a plain open for reading would wait until a writer turned
        // up.
        keep = ::open(target.constData(), O_RDONLY | O_NONBLOCK);
    } else if (kind == QLatin1String("socket")) {
        keep = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most the size of sun_path, terminator included, so a longer temporary path
        // would be cut short.
        qstrncpy(address.sun_path, target.constData(), sizeof address.sun_path);
        QCOMPARE(::bind(keep, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(QFile::decodeName(target)));
    }
    // Kinds that begin with a slash name an existing device and are linked directly; the others
    // are linked to the object just made in the temporary folder.
    const QString linkTarget = kind.startsWith(QLatin1Char('/')) ? kind : QFile::decodeName(target);
    QVERIFY(ports.dir.link(QStringLiteral("COM1"), linkTarget));

    SerialPort port;
    QStringList messages;
    port.setMessageSink([&](const QString &text) { messages << text; });
    FakePortList view(comItems(1));
    discoverPorts(port, view, {1, true});
    QCOMPARE(view.status, QStringLiteral("Нет свободных СОМ портов"));
    QCOMPARE(view.items, QStringList());
    // The discovery has dropped COM1 from the list, so the name is put in by hand to take the
    // selection down the same road.
    view.text = QStringLiteral("COM1");
    QCOMPARE(selectPort(port, view).outcome, SelectionOutcome::Failed);
    // Neither attempt may say anything through the message sink or count as a refused permission.
    QCOMPARE(messages, QStringList());
    QCOMPARE(view.refusedReports, QList<QStringList>());

    if (kind == QLatin1String("regular file"))
        QCOMPARE(readFile(target), original);
    if (kind == QLatin1String("FIFO")) {
        char byte;
        // A result of 0 means that no writer has the FIFO open and no byte is waiting; a writer
        // still there would give -1 with EAGAIN.
        QCOMPARE(::read(keep, &byte, 1), ssize_t(0)); // no writer ever came
    }
    if (keep >= 0)
        ::close(keep);
}

void PortClaimTest::kernelConsoleIsNeverOpened()
{
    FreePorts ports;
    QVERIFY(ports.dir.link(QStringLiteral("COM1"), QStringLiteral("/dev/console")));
    QVERIFY(ports.dir.link(QStringLiteral("COM2"), QStringLiteral("/dev/tty0")));
    SerialPort port;
    QVERIFY(!opens(port, QStringLiteral("COM1")));
    // The reason matters as much as the refusal: a permission error or a busy port would also fail
    // to open, but would not show that the console was recognised.
    QCOMPARE(port.lastStatus().refusal, OpenRefusal::Console);
    // Systems without virtual terminals, many containers among them, have no /dev/tty0, and the
    // COM2 link then leads nowhere.
    if (QFile::exists(QStringLiteral("/dev/tty0"))) {
        QVERIFY(!opens(port, QStringLiteral("COM2")));
        QCOMPARE(port.lastStatus().refusal, OpenRefusal::Console);
    }
    // A discovery's listing looks the consoles up once, in its snapshot.
    const PortInventory::Listing listing = PortInventory::listPorts();
    QVERIFY(!listing.ports.empty());
    // Only the first entry is checked, since what becomes of COM2 depends on whether /dev/tty0
    // exists.
    QCOMPARE(listing.ports.front().name, QStringLiteral("COM1"));
    QCOMPARE(listing.ports.front().state, PortEntry::State::Console);
    // Whatever the kernel lists as its console now, asked directly and of a
    // discovery's snapshot.
    const DeviceHolderSnapshot snapshot = DeviceHolderSnapshot::take();
    // Device 5:1 is /dev/console, which must count as a console whatever /proc/consoles lists.
    QVERIFY(snapshot.isKernelConsole(makedev(5, 1)));
    QFile listed(QStringLiteral("/proc/consoles"));
    if (listed.open(QIODevice::ReadOnly)) {
        // Uses the same parser that consolesListedByTheKernel() tests on fixed text. Where the
        // file is missing or names no device, nothing is checked here.
        for (dev_t device : devicesInProcConsoles(listed.readAll())) {
            QVERIFY(isKernelConsole(device));
            QVERIFY(snapshot.isKernelConsole(device));
        }
    }
}

void PortClaimTest::consolesListedByTheKernel_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<quint64>>("devices");
    // The device is the major:minor pair at the end of the line, so "4:64" has to come out as
    // makedev(4, 64).
    QTest::newRow("serial console") << QByteArray("ttyS0                -W- (EC  p a)    4:64\n")
                                    << QList<quint64>{makedev(4, 64)};
    QTest::newRow("two consoles") << QByteArray(
        "tty0                 -WU (E  p  )    4:0\nttyS1                -W- (E    a)    4:65\n")
                                  << QList<quint64>{makedev(4, 0), makedev(4, 65)};
    // A console without a pair must add nothing to the result; an entry of 0:0 would count as an
    // extra device.
    QTest::newRow("netconsole without a device")
        << QByteArray("netcon0              -W- (E     )\n") << QList<quint64>{};
    QTest::newRow("empty") << QByteArray() << QList<quint64>{};
}

void PortClaimTest::consolesListedByTheKernel()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<quint64>, devices);
    QList<quint64> found;
    for (dev_t device : devicesInProcConsoles(text))
        found << quint64(device);
    QCOMPARE(found, devices);
}

void PortClaimTest::lineIsLeftAsFound()
{
    FreePorts ports{"COM1"};
    const int master = ports.line("COM1").masterFd();
    // On Linux the master end of a pseudo-terminal reads and sets the settings of the slave. The
    // line can so be prepared and watched without opening the slave, which would make the port
    // look held by someone.
    const termios before = cookedLine(master);
    QCOMPARE(tcsetattr(master, TCSANOW, &before), 0);

    SerialPort port;
    FakePortList view(comItems(1));
    // With a close between two opens, the cooked settings have to be found and put back each time.
    // An open that took the port's own settings for the ones it found would show up in the last
    // comparison.
    discoverPorts(port, view, {1, true}); // opens, closes and opens COM1
    QCOMPARE(view.text, QStringLiteral("COM1"));
    termios during{};
    QCOMPARE(tcgetattr(master, &during), 0);
    QVERIFY(!sameLine(during, before)); // configured while open
    port.raiseRts();
    port.close();

    termios after{};
    QCOMPARE(tcgetattr(master, &after), 0);
    QVERIFY(sameLine(after, before));
}

void PortClaimTest::lockFileIsHeldWhileOpen()
{
    FreePorts ports{"COM1"};
    const QByteArray lockPath = lockPathOf(ports.line("COM1").slavePath());
    SerialPort port;
    QVERIFY(opens(port, QStringLiteral("COM1")));
    // Three lines that each end in a line feed split into four parts, the last one empty. Three
    // parts would mean that the final line end is missing.
    const QList<QByteArray> lines = readFile(lockPath).split('\n');
    QCOMPARE(lines.size(), 4); // PID, program, host, and the end of the last line
    QCOMPARE(lines[0], QByteArray::number(::getpid()));
    // This is the name of the test executable, so renaming the target changes what is expected
    // here.
    QCOMPARE(lines[1], QByteArrayLiteral("tst_portclaim"));
    QVERIFY(!lines[2].isEmpty());
    port.close();
    QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
    QVERIFY(QDir(ports.dir.lockDir()).isEmpty()); // no temporary file left either
}

void PortClaimTest::lockFileGoesAtExit()
{
    FreePorts ports{"COM1"};
    const QByteArray lockPath = lockPathOf(ports.line("COM1").slavePath());
    QProcess program; // the ports and lock directories come with the environment
    // The program opens COM1 on a SerialPort it never deletes and then calls exit(), so only what
    // runs at process exit can remove the lock.
    program.start(QStringLiteral(EXIT_WITHOUT_CLOSE_PATH), {});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit code 1 would mean that the port never opened, and then the missing lock file would
    // prove nothing.
    QCOMPARE(program.exitCode(), 0); // it had the port
    QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
    QVERIFY(QDir(ports.dir.lockDir()).isEmpty());
}

void PortClaimTest::lockDirectoryThatRefusesUsLeavesThePortUsable()
{
    FreePorts ports{"COM1"};
    // The folder is never created, so no lock file can be written in it. The second open below
    // must therefore be refused by something other than a lock file.
    qputenv(PortLockFile::DirectoryVariable, QFile::encodeName(ports.dir.path() + QStringLiteral("/missing")));
    SerialPort port;
    QVERIFY(opens(port, QStringLiteral("COM1")));
    SerialPort second; // still ours alone
    QVERIFY(!opens(second, QStringLiteral("COM1")));
    port.close();
    // The refusal must end with the first port's close; an exclusive flag left behind would keep
    // an ordinary user out.
    QVERIFY(opens(second, QStringLiteral("COM1")));
}

void PortClaimTest::lockOwner_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("pid");
    const int binaryPid = 1234;
    QTest::newRow("Qt form") << QByteArray("1234\nminicom\nhost\n") << 1234;
    QTest::newRow("10 columns") << QByteArray("      1234\n") << 1234;
    QTest::newRow("no line end") << QByteArray("77") << 77;
    QTest::newRow("tab") << QByteArray("\t42\n") << 42;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("words") << QByteArray("minicom\n") << 0;
    QTest::newRow("digits then letters") << QByteArray("12ab\n") << 0;
    QTest::newRow("zero") << QByteArray("0\n") << 0;
    QTest::newRow("negative") << QByteArray("-5\n") << 0;
    QTest::newRow("too large") << QByteArray("99999999999\n") << 0;
    // Exactly four bytes that are not text are read as an int in native byte order. On a
    // little-endian machine 1234 is d2 04 00 00, the same start as in the five-byte row below,
    // which must give no owner.
    QTest::newRow("binary, native int") << QByteArray(reinterpret_cast<const char *>(&binaryPid), 4) << 1234;
    QTest::newRow("binary zero") << QByteArray(4, '\0') << 0;
    QTest::newRow("five bytes, not text") << QByteArray("\xd2\x04\x00\x00\x00", 5) << 0;
    // Also four bytes long, but digits and a line end, so the text reading has to win over the
    // binary one.
    QTest::newRow("four bytes of text") << QByteArray("123\n") << 123;
}

void PortClaimTest::lockOwner()
{
    QFETCH(QByteArray, text);
    QFETCH(int, pid);
    // An absent owner is compared as 0, so the rows that expect 0 stand for text that names no
    // process.
    QCOMPARE(PortLockFile::ownerPid(text).value_or(0), pid);
}

void PortClaimTest::lockNames_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("USB") << QByteArray("/dev/ttyACM0") << QByteArray("LCK..ttyACM0");
    // Below /dev the rest of the path is kept, with its slash turned into an underscore; outside
    // /dev only the last component counts.
    QTest::newRow("pseudo-terminal") << QByteArray("/dev/pts/5") << QByteArray("LCK..pts_5");
    QTest::newRow("outside /dev") << QByteArray("/tmp/x/ttyFAKE") << QByteArray("LCK..ttyFAKE");
}

void PortClaimTest::lockNames()
{
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, name);
    QCOMPARE(PortLockFile::fileName(device), name);
}

void PortClaimTest::pathsThatAreNotUtf8()
{
    sim::PtyLine line;
    QTemporaryDir place;
    // The bytes ff, fe and e9 are not valid UTF-8 in these places. The names are made and removed
    // with system calls, which take bytes as they are, whereas a trip through QString could change
    // them.
    const QByteArray portsDir = QFile::encodeName(place.path()) + "/ports-\xff\xfe";
    const QByteArray hop = QFile::encodeName(place.path()) + "/hop-\xe9";
    QCOMPARE(::mkdir(portsDir.constData(), 0700), 0);
    QCOMPARE(::symlink(QFile::encodeName(line.slavePath()).constData(), hop.constData()), 0);
    // The port name leads over two links: com1 to the hop, and the hop to the device. The lock has
    // to be named after the device at the end, not after either link.
    QCOMPARE(::symlink(hop.constData(), (portsDir + "/com1").constData()), 0);
    qputenv(PortsDirVariable, portsDir);
    qputenv(PortLockFile::DirectoryVariable, QFile::encodeName(place.path()));

    SerialPort port;
    QVERIFY(opens(port, QStringLiteral("COM1")));
    QVERIFY(QFile::exists(QFile::decodeName(lockPathOf(line.slavePath())))); // named by the device
    port.close();
    // These variables were set by hand, so they are cleared by hand, or they would go on pointing
    // at folders that are about to be removed.
    qunsetenv(PortsDirVariable);
    qunsetenv(PortLockFile::DirectoryVariable);
    // QTemporaryDir cannot remove names that are not UTF-8.
    QCOMPARE(::unlink((portsDir + "/com1").constData()), 0);
    // rmdir() takes only an empty folder, so the link inside has to go first.
    QCOMPARE(::rmdir(portsDir.constData()), 0);
    QCOMPARE(::unlink(hop.constData()), 0);
}

void PortClaimTest::refusedPermissionIsReported()
{
    FreePorts ports{"COM1", "COM2"};
    // nobody may look into the port directory, but not open the devices.
    QVERIFY(QFile::setPermissions(
        ports.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Mode 0 shuts out every user but root, which is why the attempts below run through
    // runUnprivileged().
    for (const char *name : {"COM1", "COM2"})
        QCOMPARE(::chmod(QFile::encodeName(ports.line(name).slavePath()).constData(), 0), 0);
    const QString com1 = ports.dir.path() + QStringLiteral("/com1");
    const QString com2 = ports.dir.path() + QStringLiteral("/com2");

    // The outcome comes back as one byte string with its parts joined by '|': status, the devices
    // of the first report, and the number of reports.
    const QByteArray discovered = runUnprivileged([] {
        SerialPort port;
        FakePortList view(comItems(2));
        discoverPorts(port, view, {2, true});
        return (view.status + QLatin1Char('|') + view.refusedReports.value(0).join(QLatin1Char(',')) + QLatin1Char('|')
                + QString::number(view.refusedReports.size()))
            .toUtf8();
    });
    // Both devices arrive in a single report, with COM2 before COM1, so a discovery that asked the
    // user once per port would fail here.
    QCOMPARE(QString::fromUtf8(discovered), QStringLiteral("Нет свободных СОМ портов|%1,%2|1").arg(com2, com1));

    const QByteArray selected = runUnprivileged([] {
        SerialPort port;
        FakePortList view({}, QStringLiteral("COM2"));
        const bool failed = selectPort(port, view).outcome == SelectionOutcome::Failed;
        return (QString::number(failed) + QLatin1Char('|') + view.status + QLatin1Char('|')
                + view.refusedReports.value(0).join(QLatin1Char(',')))
            .toUtf8();
    });
    // The status keeps its earlier text: a refused permission is told through the report, unlike a
    // busy port, which changes the status in heldPortsAreBusy().
    QCOMPARE(QString::fromUtf8(selected), QStringLiteral("1|earlier text|%1").arg(com2));

    // The terminal hears of each device once in a run, however often it is tried.
    const QByteArray printed = runUnprivileged([] {
        return stderrOf([] {
            SerialPort port;
            FakePortList view(comItems(2));
            discoverPorts(port, view, {2, true});
            // COM2 was already refused during the discovery; trying it again must not print its
            // line a second time.
            view.text = QStringLiteral("COM2");
            selectPort(port, view);
        });
    });
    QCOMPARE(printed.count(QFile::encodeName(com1) + ": permission denied"), 1);
    QCOMPARE(printed.count(QFile::encodeName(com2) + ": permission denied"), 1);
    QVERIFY(printed.contains("sudo usermod -aG dialout $USER"));
}

void PortClaimTest::refusingFolderIsNamed_data()
{
    QTest::addColumn<int>("folderMode"); // of the ports folder, owned by root
    QTest::addColumn<QString>("expected"); // opened | detail | listing problem | message box | stderr
    QTest::newRow("no search, no read") << 0700 << "0|folder|cannot read the ports folder|folder|folder";
    // Mode 0711 lets others go through the folder to a name they know but not list it, so the port
    // opens while the listing reports a problem.
    QTest::newRow("search without read") << 0711 << "1||cannot read the ports folder||";
    QTest::newRow("search and read") << 0755 << "1||||";
}

void PortClaimTest::refusingFolderIsNamed()
{
    QFETCH(int, folderMode);
    QFETCH(QString, expected);
    // Only root can leave the folder in root's ownership and then try it as someone else; an owner
    // would get in by the owner bits of the mode.
    if (::geteuid() != 0)
        QSKIP("needs root: the ports folder must refuse another user");
    FreePorts ports{"COM1"};
    // The device itself is open to everyone, which leaves the folder as the only thing that can
    // refuse.
    QCOMPARE(::chmod(QFile::encodeName(ports.line("COM1").slavePath()).constData(), 0666), 0);
    QCOMPARE(::chmod(QFile::encodeName(ports.dir.path()).constData(), mode_t(folderMode)), 0);

    // Each column says whether the folder was blamed (and not the dialout group).
    const QByteArray outcome = runUnprivileged([] {
        SerialPort port;
        FakePortList view(comItems(1));
        // Captured by reference, so the port and the view can still be asked about this discovery
        // afterwards.
        QByteArray printed = stderrOf([&] { discoverPorts(port, view, {1, true}); });
        const QString detail = port.lastStatus().detail;
        const QString problem = PortInventory::listPorts().problem;
        const QString message =
            view.refusedReports.isEmpty() ? QString() : permissionRefusedMessage(view.refusedReports.value(0));
        // Gives nothing for an empty text and "folder" when the text names the folder but not the
        // group. Otherwise it returns the text itself, so that a failed comparison shows what was
        // actually said.
        const auto blames = [](const QString &text, const char *folderWord, const char *groupWord) {
            if (text.isEmpty())
                return QByteArray();
            if (text.contains(QString::fromUtf8(folderWord)) && !text.contains(QString::fromUtf8(groupWord)))
                return QByteArray("folder");
            return text.toUtf8();
        };
        return QByteArray::number(port.isOpen()) + '|' + blames(detail, "folder ", "dialout") + '|'
            + (problem.startsWith(QLatin1String("cannot read the ports folder")) ? "cannot read the ports folder"
                                                                                 : problem.toUtf8())
            + '|' + blames(message, "папке портов", "dialout") + '|'
            + blames(QString::fromUtf8(printed).trimmed(), "folder ", "dialout");
    });
    QCOMPARE(QString::fromUtf8(outcome), expected);
}

void PortClaimTest::tooFewDescriptorsRefuseBeforeAnything()
{
    FreePorts ports{"COM1"};
    const int master = ports.line("COM1").masterFd();
    // Known settings, so that the comparison at the end shows whether the refused open touched the
    // line.
    const termios before = cookedLine(master);
    QCOMPARE(tcsetattr(master, TCSANOW, &before), 0);

    // Three descriptors to spare: too few for the checks of a claim.
    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // An open returns the lowest free descriptor number, and O_PATH needs no read permission on
    // the folder.
    const int lowestFree = ::open("/", O_PATH | O_CLOEXEC);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit tight = saved;
    // The limit is one above the highest number allowed, so with 7 as the lowest free one a limit
    // of 10 leaves 7, 8 and 9 at most.
    tight.rlim_cur = rlim_t(lowestFree + 3);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Results are only collected while the limit is tight and are checked once it has been
    // restored. A failing check returns from the function at once and would leave the remaining
    // cases short of descriptors.
    const int spare = spareDescriptors(DescriptorsForAClaim);
    SerialPort port;
    port.open(QStringLiteral("COM1"));
    const PortStatus status = port.lastStatus();
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    QVERIFY(spare < DescriptorsForAClaim);
    QVERIFY(!port.isOpen());
    QCOMPARE(status.refusal, OpenRefusal::Missing);
    QVERIFY2(status.detail.startsWith(QLatin1String("too few file descriptors")), qPrintable(status.detail));
    // No lock file was left behind, and the settings compared next are as they were.
    QVERIFY(QDir(ports.dir.lockDir()).isEmpty());
    termios after{};
    QCOMPARE(tcgetattr(master, &after), 0);
    QVERIFY(sameLine(after, before));
    // The same object opens the port once the limit is back, so the refusal has left nothing in it
    // that stands in the way.
    QVERIFY(opens(port, QStringLiteral("COM1"))); // with descriptors again
}

void PortClaimTest::commandLinePortArgument_data()
{
    QTest::addColumn<QString>("given"); // "<pty>" stands for the line's device path
    QTest::addColumn<QString>("detail"); // empty: the port opens
    QTest::newRow("port name") << "COM1"
                               << "";
    QTest::newRow("port name, lower case") << "com1"
                                           << "";
    QTest::newRow("device path") << "<pty>"
                                 << "";
    QTest::newRow("empty") << ""
                           << "the port name is empty";
    QTest::newRow("unknown name") << "COM9"
                                  << "No such file or directory";
    // Without a slash this counts as a name, not a path; looked up in the ports folder it would
    // reach the folder's parent.
    QTest::newRow("name that would leave the folder") << ".."
                                                      << "no such port";
    QTest::newRow("path to nothing") << "/nonexistent/ttyACM0"
                                     << "No such file or directory";
    QTest::newRow("path to a folder") << "/tmp"
                                      << "a directory";
    // The row has no condition, so the same answer is expected where the run has no controlling
    // terminal at all.
    QTest::newRow("/dev/tty") << "/dev/tty"
                              << "this program's own terminal";
}

void PortClaimTest::commandLinePortArgument()
{
    QFETCH(QString, given);
    QFETCH(QString, detail);
    FreePorts ports{"COM1"};
    // The device path exists only once the line is open, long after the rows were made, so the
    // placeholder is replaced here in the fetched copy.
    if (given == QLatin1String("<pty>"))
        given = ports.line("COM1").slavePath();
    CommandPort port;
    port.openPortOrDevice(given);
    QCOMPARE(port.lastStatus().detail, detail);
    // An empty detail and an open port have to go together: a refusal must give a reason, and a
    // success must leave none.
    QCOMPARE(port.isOpen(), detail.isEmpty());
    if (!detail.isEmpty())
        QVERIFY(!port.writeByte('M'));
}

void PortClaimTest::devicePathsKeepThePortRules_data()
{
    QTest::addColumn<bool>("throughLink"); // a /dev/serial/by-id style link, else the device path
    QTest::addColumn<QString>("holder");
    QTest::addColumn<QString>("detail"); // empty: the port opens
    for (const bool link : {false, true}) {
        const char *way = link ? "by-id link" : "device path";
        QTest::addRow("%s, free", way) << link << "none"
                                       << "";
        // The holder is a descriptor of this very process, so the detail has to name the test
        // program and its own PID.
        QTest::addRow("%s, open elsewhere", way)
            << link << "plain open" << QStringLiteral("open in tst_portclaim (PID %1)").arg(::getpid());
        QTest::addRow("%s, lock file of the device", way) << link << "lock"
                                                          << "locked by minicom";
    }
}

void PortClaimTest::devicePathsKeepThePortRules()
{
    QFETCH(bool, throughLink);
    QFETCH(QString, holder);
    QFETCH(QString, detail);
    FreePorts ports; // the lock folder; no port names are used
    sim::PtyLine line;
    const QByteArray device = QFile::encodeName(line.slavePath());
    QTemporaryDir byId;
    const QByteArray link = QFile::encodeName(byId.filePath(QStringLiteral("usb-KM_KM40_A1-if00")));
    QCOMPARE(::symlink(device.constData(), link.constData()), 0);
    // Both ways to the device have to meet at this one lock, or a program using the link would
    // miss a lock taken under the device path.
    const QByteArray lockPath = lockPathOf(line.slavePath()); // named by the device itself

    int heldOpen = -1;
    if (holder == QLatin1String("plain open"))
        heldOpen = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // The first line needs a live process for the lock to count; the second is the program name
    // that the expected "locked by minicom" comes from.
    if (holder == QLatin1String("lock"))
        writeFile(lockPath, QByteArray::number(::getppid()) + "\nminicom\nlocalhost\n");

    SerialPort port;
    port.openDevice(throughLink ? link : device);
    // The path is remembered as it was given, without following the link, although the lock is
    // named after the link's target.
    QCOMPARE(port.lastDevice(), throughLink ? link : device);
    if (detail.isEmpty()) {
        QCOMPARE(port.lastStatus().refusal, OpenRefusal::None);
        QCOMPARE(PortLockFile::ownerPid(readFile(lockPath)), std::optional<pid_t>(::getpid()));
        // Exactly one file may be in the folder; a second lock named after the link would show up
        // here.
        QCOMPARE(QDir(ports.dir.lockDir()).entryList(QDir::Files),
                 QStringList{QFile::decodeName(lockPath).section('/', -1)});
        port.close();
        QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
    } else {
        QCOMPARE(port.lastStatus().refusal, OpenRefusal::Busy);
        QVERIFY(!port.isOpen());
        // Only the start is compared, so the detail may go on after the expected words.
        QVERIFY2(port.lastStatus().detail.startsWith(detail), qPrintable(port.lastStatus().detail));
    }
    if (heldOpen >= 0)
        ::close(heldOpen);
    ::unlink(lockPath.constData());
}

// Runs with a QCoreApplication, so no display is needed; FakePortList takes the place of the
// window's port list.
QTEST_GUILESS_MAIN(PortClaimTest)
#include "tst_portclaim.moc"
