// Our ports and Qt's serial port class keep out of each other's way, through
// the lock files in the machine's lock directory and the open descriptors.
#include "seriallink/PortLockFile.h"
#include "seriallink/SerialPort.h"
#include "support/FreePorts.h"

#include <QProcess>
#include <QTest>

using seriallink::SerialPort;

namespace {

const QString Holder = QStringLiteral(QSERIALPORT_HOLDER_PATH);

// The holder's first line: "opened" or "refused: ...".
QString startHolder(QProcess &holder, const QString &device)
{
    holder.start(Holder, {device});
    if (!holder.waitForStarted(5000) || !holder.waitForReadyRead(10000))
        return QStringLiteral("no answer");
    return QString::fromLocal8Bit(holder.readLine()).trimmed();
}

void stopHolder(QProcess &holder)
{
    holder.write("\n");
    holder.closeWriteChannel();
    if (!holder.waitForFinished(5000))
        holder.kill();
    holder.waitForFinished(1000);
}

bool opens(SerialPort &port)
{
    port.setPortNumber(1);
    port.OpenPort(QStringLiteral("COM1"));
    return port.PortNumber() != 0;
}

} // namespace

class QSerialPortInterplayTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { ports_.reset(); }
    void weStayOutOfAPortItHolds();
    void itStaysOutOfAPortWeHold();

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
    QProcess holder;
    QCOMPARE(startHolder(holder, ports_->line("COM1").slavePath()), QStringLiteral("opened"));
    SerialPort port;
    QVERIFY(!opens(port));
    QCOMPARE(port.lastRefusal(), seriallink::OpenRefusal::Busy);
    stopHolder(holder);
    QCOMPARE(holder.exitCode(), 0);
    QVERIFY(opens(port));   // free again once it let go
}

void QSerialPortInterplayTest::itStaysOutOfAPortWeHold()
{
    SerialPort port;
    QVERIFY(opens(port));
    QProcess holder;
    QVERIFY(startHolder(holder, ports_->line("COM1").slavePath()).startsWith(QLatin1String("refused")));
    holder.waitForFinished(5000);
    QVERIFY(port.PortNumber() != 0);
    port.ClosePort();

    QProcess later;
    QCOMPARE(startHolder(later, ports_->line("COM1").slavePath()), QStringLiteral("opened"));
    stopHolder(later);
}

QTEST_GUILESS_MAIN(QSerialPortInterplayTest)
#include "tst_qserialportinterplay.moc"
