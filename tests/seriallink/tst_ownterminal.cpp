// The program's own terminal is never a port, by whatever name it is reached:
// a child process that has a pseudo-terminal for its controlling terminal
// tries it through a port folder link, its device path, /dev/tty and links to
// /dev/tty; each is refused before anything is set or written on it.
#include "seriallink/PortInventory.h"
#include "seriallink/PortNames.h"
#include "seriallink/SerialPort.h"
#include "sim/PtyLine.h"
#include "tests/support/ChildRun.h"
#include "tests/support/FreePorts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace seriallink;

namespace {

// Runs `work` in a child that starts its own session and takes the slave of
// `line` for its controlling terminal (then closes it again: the terminal
// stays its own, and nothing else of the child holds it open). Returns what
// `work` returned, or "child failed".
QByteArray runWithControllingTerminal(const sim::PtyLine &line, const std::function<QByteArray()> &work)
{
    const auto takeTerminal = [&line] {
        const int fd = ::setsid() >= 0 ? ::open(QFile::encodeName(line.slavePath()).constData(), O_RDWR) : -1;
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0)
            return false;
        ::close(fd);
        return true;
    };
    return runInChild(takeTerminal, work, QByteArrayLiteral("no controlling terminal"));
}

bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && cfgetospeed(&a) == cfgetospeed(&b);
}

} // namespace

class OwnTerminalTest : public QObject {
    Q_OBJECT

private slots:
    void ownTerminalIsNeverAPort_data();
    void ownTerminalIsNeverAPort();
};

void OwnTerminalTest::ownTerminalIsNeverAPort_data()
{
    QTest::addColumn<QString>("how"); // how the port is named
    QTest::newRow("ports folder link to the terminal") << "link";
    QTest::newRow("ports folder link to /dev/tty") << "link to /dev/tty";
    QTest::newRow("device path of the terminal") << "path";
    QTest::newRow("/dev/tty") << "/dev/tty";
    QTest::newRow("by-id style link to /dev/tty") << "path link to /dev/tty";
}

void OwnTerminalTest::ownTerminalIsNeverAPort()
{
    QFETCH(QString, how);
    FreePorts ports;
    sim::PtyLine own; // the child's terminal
    sim::PtyLine other; // an ordinary port beside it, which opens
    QVERIFY(own.isOpen() && other.isOpen());
    const QByteArray ownPath = QFile::encodeName(own.slavePath());
    QVERIFY(ports.dir.link(QStringLiteral("COM1"), own.slavePath()));
    QVERIFY(ports.dir.link(QStringLiteral("COM2"), QStringLiteral("/dev/tty")));
    QVERIFY(ports.dir.link(QStringLiteral("COM3"), other.slavePath()));
    QTemporaryDir byId;
    const QByteArray idLink = QFile::encodeName(byId.filePath(QStringLiteral("usb-KM_KM40-if00")));
    QCOMPARE(::symlink("/dev/tty", idLink.constData()), 0);

    termios before{};
    QCOMPARE(::tcgetattr(own.masterFd(), &before), 0);

    const QByteArray result = runWithControllingTerminal(own, [&]() -> QByteArray {
        CommandPort port;
        if (how == QLatin1String("link"))
            port.open(QStringLiteral("COM1"));
        else if (how == QLatin1String("link to /dev/tty"))
            port.open(QStringLiteral("COM2"));
        else if (how == QLatin1String("path"))
            port.openDevice(ownPath);
        else if (how == QLatin1String("/dev/tty"))
            port.openDevice("/dev/tty");
        else
            port.openDevice(idLink);
        // What a command would do next: nothing may reach the terminal.
        const bool wrote = port.writeByte('M');
        const bool refused = !port.isOpen() && port.lastStatus().refusal == OpenRefusal::Console;
        const PortInventory::Listing listing = PortInventory::listPorts();
        QByteArray states;
        for (const PortEntry &entry : listing.ports)
            states += entry.name.toLatin1() + '=' + PortInventory::stateName(entry.state).toLatin1() + ' ';
        CommandPort control;
        control.open(QStringLiteral("COM3"));
        return QByteArray(refused ? "refused" : "opened") + (wrote ? " wrote" : "") + '|'
            + port.lastStatus().detail.toUtf8() + '|' + states.trimmed() + '|'
            + (control.isOpen() ? "control opens" : "control refused");
    });
    QCOMPARE(QString::fromUtf8(result),
             QStringLiteral("refused|this program's own terminal|COM1=console COM2=console COM3=free|control opens"));
    QCOMPARE(own.receive(200), QByteArray()); // not a byte
    termios after{};
    QCOMPARE(::tcgetattr(own.masterFd(), &after), 0);
    QVERIFY(sameSettings(after, before)); // nor a setting
}

QTEST_GUILESS_MAIN(OwnTerminalTest)
#include "tst_ownterminal.moc"
