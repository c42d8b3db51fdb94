// SIGTERM, SIGINT and SIGHUP end each program as closing its window does:
// exit code 0, the port free again at once, its lock file gone and its line
// as it was found. The programs run as child processes on a pseudo-terminal.
#include "seriallink/PortLockFile.h"
#include "seriallink/SerialPort.h"
#include "tests/support/FreePorts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <termios.h>

namespace {

bool waitForFile(const QString &path, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path)) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

} // namespace

class SignalCloseTest : public QObject {
    Q_OBJECT

private slots:
    void signalClosesLikeTheWindow_data();
    void signalClosesLikeTheWindow();
};

void SignalCloseTest::signalClosesLikeTheWindow_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("signalNumber");
    const struct {
        const char *name;
        int number;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto &[name, number] : signals_) {
        QTest::addRow("rxpanel, %s", name) << QStringLiteral(RXPANEL_PATH) << number;
        QTest::addRow("monitor, %s", name) << QStringLiteral(MONITOR_PATH) << number;
    }
}

void SignalCloseTest::signalClosesLikeTheWindow()
{
    QFETCH(QString, program);
    QFETCH(int, signalNumber);
    FreePorts ports{"COM1"};
    sim::PtyLine &line = ports.line("COM1");
    termios before{};
    QCOMPARE(tcgetattr(line.masterFd(), &before), 0);
    const QString lockFile =
        QFile::decodeName(seriallink::PortLockFile::directory() + '/'
                          + seriallink::PortLockFile::fileName(QFile::encodeName(line.slavePath())));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment); // the ports and lock directories come with it
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {});
    QVERIFY(child.waitForStarted(5000));
    QVERIFY2(waitForFile(lockFile, 20000), "the program did not take the port");
    QTest::qWait(200); // past the start-up, into the event loop

    ::kill(pid_t(child.processId()), signalNumber);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QVERIFY(!QFile::exists(lockFile));
    QVERIFY(QDir(ports.dir.lockDir()).isEmpty());
    termios after{};
    QCOMPARE(tcgetattr(line.masterFd(), &after), 0);
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    seriallink::SerialPort port;
    port.open(QStringLiteral("COM1"));
    QCOMPARE(port.portName(), QStringLiteral("COM1"));
}

QTEST_GUILESS_MAIN(SignalCloseTest)
#include "tst_signalclose.moc"
