// A window program started with so few file descriptors that it could not
// run stops at once with a clear message, before it opens or locks any port:
// nothing is left behind on the port (lock file, line settings, exclusive
// flag). With enough descriptors the same start reaches the port.
#include "seriallink/PortLockFile.h"
#include "tests/support/FreePorts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The control characters in c_cc are left out and only the output speed is read, so equal here
// means equal flags and baud rate.
bool sameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && cfgetospeed(&a) == cfgetospeed(&b);
}

// The limit binds the shell and what it turns into: exec replaces the shell with the program in
// the same process, so the exit code and terminate() belong to the program itself. The path
// travels as $0 inside quotes, so spaces in it do no harm.
void startWithLimit(QProcess &process, const QString &program, int limit)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("ulimit -n %1 && exec \"$0\"").arg(limit), program});
}

} // namespace

class DescriptorLimitTest : public QObject {
    Q_OBJECT

private slots:
    void windowStopsBeforeAnyPort_data();
    void windowStopsBeforeAnyPort();
};

void DescriptorLimitTest::windowStopsBeforeAnyPort_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    QTest::newRow("console") << QStringLiteral(RXPANEL_PATH) << "km40-rxpanel";
    QTest::newRow("monitor") << QStringLiteral(MONITOR_PATH) << "km40-monitor";
}

void DescriptorLimitTest::windowStopsBeforeAnyPort()
{
    QFETCH(QString, program);
    QFETCH(QString, command);
    FreePorts ports{"COM1"};
    sim::PtyLine &line = ports.line("COM1");
    termios before{};
    // On Linux the master side reports the settings of the slave, so the line is read without
    // opening the slave.
    QCOMPARE(::tcgetattr(line.masterFd(), &before), 0);

    QProcess starved;
    // Of the 12 descriptors, 0 to 2 are the standard streams, which leaves nine for everything
    // else.
    startWithLimit(starved, program, 12);
    QVERIFY(starved.waitForFinished(20000));
    const QString message = QString::fromUtf8(starved.readAllStandardError());
    QCOMPARE(starved.exitStatus(), QProcess::NormalExit);
    QCOMPARE(starved.exitCode(), 1);
    QVERIFY2(message.contains(command + QStringLiteral(": too few file descriptors")), qPrintable(message));
    QVERIFY2(message.contains(QLatin1String("ulimit -n")), qPrintable(message));

    QVERIFY(QDir(ports.dir.lockDir()).isEmpty());
    QCOMPARE(line.receive(100), QByteArray());
    termios after{};
    QCOMPARE(::tcgetattr(line.masterFd(), &after), 0);
    QVERIFY(sameSettings(after, before));
    // Root can open an exclusive line all the same, so a successful open proves little and the
    // flag is read as well.
    const int probe = ::open(QFile::encodeName(line.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(probe >= 0);
    int exclusive = -1;
    QCOMPARE(::ioctl(probe, TIOCGEXCL, &exclusive), 0);
    ::close(probe);
    QCOMPARE(exclusive, 0);

    // The same start with descriptors enough reaches the port and takes it.
    QProcess running;
    startWithLimit(running, program, 256);
    QVERIFY(running.waitForStarted(10000));
    // The lock is named after the device, not after COM1; its appearance is the proof that the
    // port was reached.
    const QString lockPath = ports.dir.lockDir() + QLatin1Char('/')
        + QFile::decodeName(seriallink::PortLockFile::fileName(QFile::encodeName(line.slavePath())));
    QDeadlineTimer deadline(15000);
    // A program that ended early stops the wait, so its stderr is shown at once and not after 15
    // seconds.
    while (!QFile::exists(lockPath) && !deadline.hasExpired() && running.state() == QProcess::Running)
        QThread::msleep(50);
    QVERIFY2(QFile::exists(lockPath), running.readAllStandardError().constData());
    running.terminate();
    QVERIFY(running.waitForFinished(10000));
    QVERIFY(!QFile::exists(lockPath));
}

QTEST_GUILESS_MAIN(DescriptorLimitTest)
#include "tst_descriptorlimit.moc"
