// Our ports and Qt's serial port class keep out of each other's way, through
// the lock files in the machine's lock directory and the open descriptors.
#include "seriallink/PortLockFile.h"
#include "seriallink/SerialPort.h"
#include "tests/support/FreePorts.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

using seriallink::SerialPort;

namespace {

const QString Holder = QStringLiteral(QSERIALPORT_HOLDER_PATH);

// The program on Qt's class, let go gracefully however a test ends, so that
// it removes its own lock file.
class HolderProcess {
public:
    ~HolderProcess() { stop(); }

    // Its first line: "opened" or "refused: ...".
    QString start(const QString &device)
    {
        process_.start(Holder, {device});
        if (!process_.waitForStarted(5000) || !process_.waitForReadyRead(10000))
            return QStringLiteral("no answer");
        return QString::fromLocal8Bit(process_.readLine()).trimmed();
    }

    int stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.write("\n");
            process_.closeWriteChannel();
            if (!process_.waitForFinished(5000))
                process_.kill();
            process_.waitForFinished(1000);
        }
        return process_.exitCode();
    }

private:
    QProcess process_;
};

bool opens(SerialPort &port)
{
    port.open(QStringLiteral("COM1"));
    return port.isOpen();
}

} // namespace

class QSerialPortInterplayTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { ports_.reset(); }
    void weStayOutOfAPortItHolds();
    void itStaysOutOfAPortWeHold();
    void itStaysOutOfAPortWeHaveHeldForLong();

private:
    std::unique_ptr<FreePorts> ports_;
};

void QSerialPortInterplayTest::init()
{
    ports_ = std::make_unique<FreePorts>(std::initializer_list<const char *>{"COM1"});
    // Qt's class knows only the machine's lock directory: so must we here.
    qunsetenv(seriallink::PortLockFile::DirectoryVariable);
}

void QSerialPortInterplayTest::weStayOutOfAPortItHolds()
{
    HolderProcess holder;
    QCOMPARE(holder.start(ports_->line("COM1").slavePath()), QStringLiteral("opened"));
    SerialPort port;
    QVERIFY(!opens(port));
    QCOMPARE(port.lastStatus().refusal, seriallink::OpenRefusal::Busy);
    QCOMPARE(holder.stop(), 0);
    QVERIFY(opens(port)); // free again once it let go
}

void QSerialPortInterplayTest::itStaysOutOfAPortWeHold()
{
    SerialPort port;
    QVERIFY(opens(port));
    HolderProcess holder;
    QVERIFY(holder.start(ports_->line("COM1").slavePath()).startsWith(QLatin1String("refused")));
    QVERIFY(port.isOpen());
    port.close();

    HolderProcess later;
    QCOMPARE(later.start(ports_->line("COM1").slavePath()), QStringLiteral("opened"));
}

void QSerialPortInterplayTest::itStaysOutOfAPortWeHaveHeldForLong()
{
    // Qt's class deletes lock files older than 30 s: ours is kept fresh.
    SerialPort port;
    QVERIFY(opens(port));
    const QByteArray lockFile = seriallink::PortLockFile::directory() + '/'
        + seriallink::PortLockFile::fileName(QFile::encodeName(ports_->line("COM1").slavePath()));
    const timespec aMinuteAgo[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, lockFile.constData(), aMinuteAgo, 0), 0);
    QTest::qWait(seriallink::PortLockFile::RefreshIntervalMs + 1000);

    HolderProcess holder;
    QVERIFY(holder.start(ports_->line("COM1").slavePath()).startsWith(QLatin1String("refused")));
    QVERIFY(QFile::exists(QFile::decodeName(lockFile)));
}

QTEST_GUILESS_MAIN(QSerialPortInterplayTest)
#include "tst_qserialportinterplay.moc"
