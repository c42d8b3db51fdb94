/*
 * Runs the serial port class against a simulated line whose far end the tests hold, and checks
 * reads, writes, closing, locking and terminal settings. Each test gets a freshly opened pair of
 * port and line, made before it and destroyed after it. Data mostly flows from the line into the
 * port's reply buffer, where the returned count says how much is new. Timing tests measure around
 * the read itself, since a wrong wait shows only in elapsed time, processor time or the number of
 * read calls.
 */
#include "seriallink/SerialPort.h"
#include "tests/support/CpuClock.h"
#include "tests/support/OpenedPort.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

using seriallink::SerialPort;

namespace {

// True only when the result of open and the port's own state agree. A false result doesn't say
// which part failed, so tests of a refused open check the state separately.
bool openAs(SerialPort &port, const char *name)
{
    const QString portName = QString::fromLatin1(name);
    return port.open(portName) == seriallink::OpenRefusal::None && port.isOpen() && port.portName() == portName
        && port.handle() >= 0;
}

// How many read calls the calling thread has made so far.
long readCalls()
{
    // The counter belongs to the calling thread, so reads made by a helper thread don't disturb
    // it.
    std::ifstream status("/proc/thread-self/io");
    const std::string field = "syscr:";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size()));
    }
    // Reached when the file can't be opened or lacks the field; a real count is never negative.
    return -1;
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
    void blockInPiecesIsTakenWhenWhole();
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
    std::unique_ptr<OpenedPort<SerialPort>> opened_;
};

void SerialPortTest::init()
{
    opened_ = std::make_unique<OpenedPort<SerialPort>>();
    // A failure here makes Qt Test skip the test function, so no test runs on a port that didn't
    // open.
    QVERIFY(opened_->isOpen());
}

void SerialPortTest::cleanup()
{
    opened_.reset();
}

void SerialPortTest::readWithNothingWaitingTimesOut()
{
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(opened_->port.readReply(), 0);
    // Five milliseconds of slack absorb rounding between the port's wait and this clock.
    QVERIFY2(clock.elapsed() >= SerialPort::ReadTimeoutMs - 5, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(clock.elapsed() < 2000);
}

void SerialPortTest::readTakesAtMostOneBlock()
{
    QByteArray bytes(300, '\0');
    // The pattern repeats every 251 bytes, not 256, so the two blocks differ at equal offsets:
    // byte 0 is 0 but byte 256 is 5. A second read that returned the first block again would be
    // caught.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    opened_->line.send(bytes);
    // Lets all 300 bytes arrive, so that the first read finds a full block and has no cause to
    // wait.
    QTest::qWait(50);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(opened_->port.readReply(), 256);
    QVERIFY(clock.elapsed() < SerialPort::ReadTimeoutMs); // a full block returns at once
    QCOMPARE(opened_->port.replyBuffer()[255], std::uint8_t(255 % 251));

    // The 44 bytes beyond the first block must still be queued, neither dropped nor already taken.
    QCOMPARE(opened_->port.readReply(), 44);
    QCOMPARE(opened_->port.replyBuffer()[0], std::uint8_t(256 % 251));
    QCOMPARE(opened_->port.replyBuffer()[43], std::uint8_t(299 % 251));
}

void SerialPortTest::shortReadLeavesTheRestOfTheBuffer()
{
    opened_->line.send(QByteArray(256, char(0xAA)));
    QCOMPARE(opened_->port.readReply(), 256);
    opened_->line.send(QByteArray(10, char(0x11)));
    QCOMPARE(opened_->port.readReply(), 10);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(opened_->port.replyBuffer()[i], std::uint8_t(0x11));
    // Bytes past the returned count are left from the earlier read, so callers must go by the
    // count and not by the buffer's contents.
    for (int i = 10; i < 256; ++i)
        QCOMPARE(opened_->port.replyBuffer()[i], std::uint8_t(0xAA));
}

void SerialPortTest::readWithNoPortOpenReturnsAtOnce()
{
    opened_->line.send("left over");
    QCOMPARE(opened_->port.readReply(), 9);
    opened_->port.close();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(opened_->port.readReply(), 0);
    QVERIFY(clock.elapsed() < SerialPort::ReadTimeoutMs / 2);
    // The delivered count drops to 0 although the old bytes remain.
    QCOMPARE(opened_->port.replyDelivered(), 0);
    QCOMPARE(char(opened_->port.replyBuffer()[0]), 'l'); // the buffer is left as it was
}

void SerialPortTest::blockInPiecesIsTakenWhenWhole()
{
    // As a USB device delivers the stream: a block in 16-byte pieces, a
    // millisecond apart.
    QByteArray block(256, '\0');
    // Each of the 256 byte values occurs once, control characters included, so a line that altered
    // any of them would fail the comparison.
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i);
    std::thread device([&] {
        for (int piece = 0; piece < 16; ++piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            opened_->line.send(block.mid(piece * 16, 16));
        }
    });
    const long readsBefore = readCalls();
    if (readsBefore < 0)
        QSKIP("this kernel counts no read calls");
    QElapsedTimer clock;
    clock.start();
    const int count = opened_->port.readReply();
    const qint64 elapsed = clock.elapsed();
    // Can include reads of the counter file itself, for which the limit below leaves room.
    const long reads = readCalls() - readsBefore;
    device.join();

    QCOMPARE(count, 256);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(opened_->port.replyBuffer().data()), count), block);
    QVERIFY2(elapsed < SerialPort::ReadTimeoutMs, qPrintable(QString::number(elapsed)));
    // Taken once the block is whole: a read for every piece would be 16.
    QVERIFY2(reads <= 8, qPrintable(QStringLiteral("%1 reads").arg(reads)));
}

void SerialPortTest::hungUpLineWaitsInsteadOfSpinning()
{
    opened_->line.hangUp();
    const double cpuBefore = CpuClock::processSeconds();
    QElapsedTimer clock;
    clock.start();
    // On a hung-up terminal a read returns at once, so a loop without its own wait would burn the
    // processor. Four calls must each last the full timeout.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(opened_->port.readReply(), 0);
    const double wall = clock.elapsed() / 1000.0;
    const double cpu = CpuClock::processSeconds() - cpuBefore;
    QVERIFY2(wall >= 4 * (SerialPort::ReadTimeoutMs - 5) / 1000.0, qPrintable(QString::number(wall)));
    QVERIFY2(cpu < 0.3 * wall, qPrintable(QStringLiteral("cpu %1 s over %2 s").arg(cpu).arg(wall)));
    // Noticed, and left to the port's owner to close.
    QVERIFY(opened_->port.lineLost());
    QVERIFY(opened_->port.isOpen());
    opened_->port.close();
    QVERIFY(!opened_->port.lineLost());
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
    // Both rows start from a healthy line, so a loss found later comes from the hang-up.
    QVERIFY(!opened_->port.checkLine());
    if (goesAway)
        opened_->line.hangUp();
    QCOMPARE(opened_->port.checkLine(), goesAway);
    QCOMPARE(opened_->port.lineLost(), goesAway);
    QVERIFY(opened_->port.isOpen());
}

void SerialPortTest::idleCheckTakesNoBytes()
{
    opened_->line.send("waiting");
    QTest::qWait(20);
    for (int i = 0; i < 3; ++i)
        QVERIFY(!opened_->port.checkLine());
    QCOMPARE(opened_->port.readReply(), 7);
}

void SerialPortTest::writeSendsOneByte()
{
    seriallink::CommandPort port;
    QVERIFY(!port.writeByte('M')); // no port open
    // COM1 can be held only once, so the fixture's port must let go first.
    opened_->port.close();
    QVERIFY(openAs(port, "COM1"));
    QVERIFY(port.writeByte('M'));
    QVERIFY(port.writeByte(0x0A));
    QCOMPARE(opened_->line.receive(500, 2), QByteArray("M\n"));
}

void SerialPortTest::purgeDiscardsWhatArrived()
{
    opened_->line.send("stale bytes");
    // Without this wait the purge could run before the stale bytes arrive, and the read would
    // return them.
    QTest::qWait(50);
    opened_->port.purge();
    opened_->line.send("new");
    QCOMPARE(opened_->port.readReply(), 3);
    QCOMPARE(char(opened_->port.replyBuffer()[0]), 'n');
}

void SerialPortTest::secondOpenOfAHeldPortFails()
{
    SerialPort second;
    QVERIFY(!openAs(second, "COM1"));
    QVERIFY(!second.isOpen());
    QCOMPARE(second.handle(), -1);
    QVERIFY(second.portName().isEmpty());

    // Another process holding the port keeps this one out as well.
    opened_->port.close();
    const int fd = ::open(qPrintable(opened_->line.slavePath()), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    // The lock belongs to this separate open of the terminal, so it conflicts with the port's just
    // as another process's lock would.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QVERIFY(!openAs(second, "COM1"));
    ::close(fd);
    QVERIFY(openAs(second, "COM1"));
}

void SerialPortTest::closingTwiceIsHarmless()
{
    // Raised first, so that the check below shows close resetting it.
    opened_->port.raiseRts();
    QVERIFY(opened_->port.rtsRaised());
    opened_->port.close();
    opened_->port.close();
    QVERIFY(!opened_->port.isOpen());
    QCOMPARE(opened_->port.handle(), -1);
    QVERIFY(opened_->port.portName().isEmpty());
    QVERIFY(!opened_->port.rtsRaised());
    QVERIFY(openAs(opened_->port, "COM1")); // the port is free again
}

void SerialPortTest::missingPortLeavesNoPortOpen()
{
    SerialPort other;
    QVERIFY(!openAs(other, "COM2"));
    QVERIFY(!other.isOpen());
    QCOMPARE(other.handle(), -1);
}

void SerialPortTest::lineSettingsAreRaw115200()
{
    termios tio{};
    QCOMPARE(tcgetattr(opened_->port.handle(), &tio), 0);
    QCOMPARE(cfgetispeed(&tio), speed_t(B115200));
    QCOMPARE(cfgetospeed(&tio), speed_t(B115200));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    // No parity, one stop bit and no hardware flow control.
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QVERIFY(tio.c_cflag & CLOCAL);
    QVERIFY(tio.c_cflag & CREAD);
    // Otherwise bytes 11h and 13h could be swallowed as flow control, CR turned into LF, or the
    // eighth bit stripped.
    QCOMPARE(tio.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), tcflag_t(0));
    // No line buffering, no echo back to the device, and no signal raised by a byte such as 03h.
    QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    // With both at 0 a bare read returns at once with whatever is there, so the read timeout can't
    // come from the terminal driver.
    QCOMPARE(int(tio.c_cc[VMIN]), 0);
    QCOMPARE(int(tio.c_cc[VTIME]), 0);
}

QTEST_GUILESS_MAIN(SerialPortTest)
#include "tst_serialport.moc"
