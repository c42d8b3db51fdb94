#include "seriallink/SerialPort.h"
#include "tests/support/CpuClock.h"
#include "tests/support/PortsDir.h"
#include "sim/PtyLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

using seriallink::SerialPort;

namespace {

bool openAs(SerialPort &port, const char *name, std::uint8_t number)
{
    port.setPortNumber(number);
    port.OpenPort(QString::fromLatin1(name));
    return port.PortNumber() == number && port.PortHandle() >= 0;
}

} // namespace

class SerialPortTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readWithNothingWaitingTimesOut();
    void readTakesAtMostOneBlock();
    void shortReadLeavesTheRestOfTheBuffer();
    void readWithNoPortOpenReturnsAtOnce();
    void hungUpLineWaitsInsteadOfSpinning();
    void idleCheckFindsALineThatWentAway_data();
    void idleCheckFindsALineThatWentAway();
    void idleCheckTakesNoBytes();
    void writeSendsOneByte();
    void purgeDiscardsWhatArrived();
    void secondOpenOfAHeldPortFails();
    void closingTwiceIsHarmless();
    void missingPortLeavesNoPortOpen();
    void lineSettingsAreRaw115200();

private:
    PortsDir *dir_ = nullptr;
    sim::PtyLine *line_ = nullptr;
    SerialPort *port_ = nullptr;
};

void SerialPortTest::init()
{
    dir_ = new PortsDir;
    line_ = new sim::PtyLine;
    QVERIFY(line_->isOpen());
    QVERIFY(dir_->link(QStringLiteral("COM1"), line_->slavePath()));
    port_ = new SerialPort;
    QVERIFY(openAs(*port_, "COM1", 1));
}

void SerialPortTest::cleanup()
{
    delete port_;
    delete line_;
    delete dir_;
}

void SerialPortTest::readWithNothingWaitingTimesOut()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(port_->ReadPort(), 0);
    QVERIFY2(clock.elapsed() >= SerialPort::ReadTimeoutMs - 5, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(clock.elapsed() < 2000);
}

void SerialPortTest::readTakesAtMostOneBlock()
{
    QByteArray bytes(300, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    line_->send(bytes);
    QTest::qWait(50);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(port_->ReadPort(), 256);
    QVERIFY(clock.elapsed() < SerialPort::ReadTimeoutMs);   // a full block returns at once
    QCOMPARE(port_->RxBuffer()[255], std::uint8_t(255 % 251));

    QCOMPARE(port_->ReadPort(), 44);
    QCOMPARE(port_->RxBuffer()[0], std::uint8_t(256 % 251));
    QCOMPARE(port_->RxBuffer()[43], std::uint8_t(299 % 251));
}

void SerialPortTest::shortReadLeavesTheRestOfTheBuffer()
{
    line_->send(QByteArray(256, char(0xAA)));
    QCOMPARE(port_->ReadPort(), 256);
    line_->send(QByteArray(10, char(0x11)));
    QCOMPARE(port_->ReadPort(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(port_->RxBuffer()[i], std::uint8_t(0x11));
    for (int i = 10; i < 256; ++i)
        QCOMPARE(port_->RxBuffer()[i], std::uint8_t(0xAA));
}

void SerialPortTest::readWithNoPortOpenReturnsAtOnce()
{
    line_->send("left over");
    QCOMPARE(port_->ReadPort(), 9);
    port_->ClosePort();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(port_->ReadPort(), 0);
    QVERIFY(clock.elapsed() < SerialPort::ReadTimeoutMs / 2);
    QCOMPARE(port_->RxDelivered(), 0);
    QCOMPARE(char(port_->RxBuffer()[0]), 'l');   // the buffer is left as it was
}

void SerialPortTest::hungUpLineWaitsInsteadOfSpinning()
{
    line_->hangUp();
    const double cpuBefore = CpuClock::processSeconds();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(port_->ReadPort(), 0);
    const double wall = clock.elapsed() / 1000.0;
    const double cpu = CpuClock::processSeconds() - cpuBefore;
    QVERIFY2(wall >= 4 * (SerialPort::ReadTimeoutMs - 5) / 1000.0, qPrintable(QString::number(wall)));
    QVERIFY2(cpu < 0.3 * wall, qPrintable(QStringLiteral("cpu %1 s over %2 s").arg(cpu).arg(wall)));
    // Noticed, and left to the port's owner to close.
    QVERIFY(port_->lineLost());
    QVERIFY(port_->PortNumber() != 0);
    port_->ClosePort();
    QVERIFY(!port_->lineLost());
}

void SerialPortTest::idleCheckFindsALineThatWentAway_data()
{
    QTest::addColumn<bool>("goesAway");
    QTest::newRow("healthy line") << false;
    QTest::newRow("other end closed") << true;
}

void SerialPortTest::idleCheckFindsALineThatWentAway()
{
    QFETCH(bool, goesAway);
    QVERIFY(!port_->checkLine());
    if (goesAway)
        line_->hangUp();
    QCOMPARE(port_->checkLine(), goesAway);
    QCOMPARE(port_->lineLost(), goesAway);
    QVERIFY(port_->PortNumber() != 0);
}

void SerialPortTest::idleCheckTakesNoBytes()
{
    line_->send("waiting");
    QTest::qWait(20);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!port_->checkLine());
    QCOMPARE(port_->ReadPort(), 7);
}

void SerialPortTest::writeSendsOneByte()
{
    seriallink::CommandPort port;
    QVERIFY(!port.WritePort('M'));   // no port open
    port_->ClosePort();
    QVERIFY(openAs(port, "COM1", 1));
    QVERIFY(port.WritePort('M'));
    QVERIFY(port.WritePort(0x0A));
    QCOMPARE(line_->receive(500, 2), QByteArray("M\n"));
}

void SerialPortTest::purgeDiscardsWhatArrived()
{
    line_->send("stale bytes");
    QTest::qWait(50);
    port_->ClrCom();
    line_->send("new");
    QCOMPARE(port_->ReadPort(), 3);
    QCOMPARE(char(port_->RxBuffer()[0]), 'n');
}

void SerialPortTest::secondOpenOfAHeldPortFails()
{
    SerialPort second;
    QVERIFY(!openAs(second, "COM1", 1));
    QCOMPARE(second.PortNumber(), std::uint8_t(0));
    QCOMPARE(second.PortHandle(), -1);

    // Another process holding the port keeps this one out as well.
    port_->ClosePort();
    const int fd = ::open(qPrintable(line_->slavePath()), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QVERIFY(!openAs(second, "COM1", 1));
    ::close(fd);
    QVERIFY(openAs(second, "COM1", 1));
}

void SerialPortTest::closingTwiceIsHarmless()
{
    port_->RaiseRts();
    QVERIFY(port_->rtsRaised());
    port_->ClosePort();
    port_->ClosePort();
    QCOMPARE(port_->PortNumber(), std::uint8_t(0));
    QCOMPARE(port_->PortHandle(), -1);
    QVERIFY(!port_->rtsRaised());
    QVERIFY(openAs(*port_, "COM1", 1));   // the port is free again
}

void SerialPortTest::missingPortLeavesNoPortOpen()
{
    SerialPort other;
    QVERIFY(!openAs(other, "COM2", 2));
    QCOMPARE(other.PortNumber(), std::uint8_t(0));
    QCOMPARE(other.PortHandle(), -1);
}

void SerialPortTest::lineSettingsAreRaw115200()
{
    termios tio{};
    QCOMPARE(tcgetattr(port_->PortHandle(), &tio), 0);
    QCOMPARE(cfgetispeed(&tio), speed_t(B115200));
    QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QVERIFY(tio.c_cflag & CLOCAL);
    QVERIFY(tio.c_cflag & CREAD);
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), tcflag_t(0));
    QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(int(tio.c_cc[VMIN]), 0);
    QCOMPARE(int(tio.c_cc[VTIME]), 0);
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
