/*
 * Drives a pseudo-terminal line from both ends: a PtyLine plays the receiver, and where bytes or a
 * hang-up are tested a SlaveLine opened on its slavePath() plays the program. Data is checked in
 * each direction, then with more than the terminal can hold, then after hangUp(). The link tests
 * work in a temporary directory of their own, so that real port names are not touched. They pin
 * down who owns a link: a line may replace a dead link, but not a regular file, and removes only a
 * link that still leads to itself.
 */
#include "sim/PtyLine.h"
#include "tests/support/SlaveLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

// The receiver's end of a line, as km40sim, the tests and the benchmarks use
// it: bytes both ways through the slave, a full line, hang-up, port links.
class PtyLineTest : public QObject {
    Q_OBJECT
private slots:
    void bytesTravelBothWays();
    void sendWaitsWhileTheLineIsFull();
    void hangUpReachesTheProgram();
    void linkAsPortName();
    void staleLinkIsReplacedForeignFileKept();
    void unlinkLeavesAnotherLinesLink();
};

void PtyLineTest::bytesTravelBothWays()
{
    sim::PtyLine line;
    QVERIFY2(line.isOpen(), qPrintable(line.errorString()));
    SlaveLine program(line.slavePath());
    QVERIFY(program.isOpen());

    line.send("M12\r\n");
    QCOMPARE(program.receive(1000, 5), QByteArray("M12\r\n"));
    program.send("E00\r\n");
    QCOMPARE(line.receive(1000, 5), QByteArray("E00\r\n"));
}

void PtyLineTest::sendWaitsWhileTheLineIsFull()
{
    sim::PtyLine line;
    SlaveLine program(line.slavePath());
    QByteArray block(256 * 1024, '\0');
    // 251 does not divide the usual buffer sizes, so a lost or repeated chunk shifts the pattern:
    // 4096 bytes on, the value differs by 80.
    for (int k = 0; k < block.size(); ++k)
        block[k] = char(k % 251);

    // Far more than the terminal holds: send() must wait for the reader, not drop.
    std::thread sender([&] { line.send(block); });
    // Reading has to come before the join: the sender is blocked until this side drains the line,
    // so joining first would never end.
    const QByteArray got = program.receive(20000, int(block.size()));
    sender.join();
    QCOMPARE(got.size(), block.size());
    QVERIFY(got == block);
}

void PtyLineTest::hangUpReachesTheProgram()
{
    sim::PtyLine line;
    SlaveLine program(line.slavePath());
    line.hangUp();
    QVERIFY(!line.isOpen());
    QVERIFY(program.waitForHangUp(2000));
    line.send("ignored"); // a closed line takes nothing and returns
    QCOMPARE(line.receive(50), QByteArray());
}

void PtyLineTest::linkAsPortName()
{
    QTemporaryDir ports;
    const QString dir = ports.filePath(QStringLiteral("made/here"));
    sim::PtyLine line;
    QVERIFY2(line.linkAs(dir, QStringLiteral("COM3")), qPrintable(line.errorString()));
    // The missing directories are made on the way, and the port name is lowercased for the file:
    // COM3 becomes com3.
    QCOMPARE(line.linkPath(), QDir(dir).absoluteFilePath(QStringLiteral("com3")));
    QCOMPARE(QFile::symLinkTarget(line.linkPath()), line.slavePath());

    line.hangUp();
    QVERIFY(!QFileInfo(QDir(dir).filePath(QStringLiteral("com3"))).isSymLink());
}

void PtyLineTest::staleLinkIsReplacedForeignFileKept()
{
    QTemporaryDir ports;
    QVERIFY(QFile::link(QStringLiteral("/dev/pts/gone-long-ago"), ports.filePath(QStringLiteral("com1"))));
    QFile foreign(ports.filePath(QStringLiteral("com2")));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.close();

    sim::PtyLine first;
    QVERIFY(first.linkAs(ports.path(), QStringLiteral("COM1")));
    QCOMPARE(QFile::symLinkTarget(first.linkPath()), first.slavePath());

    sim::PtyLine second;
    QVERIFY(!second.linkAs(ports.path(), QStringLiteral("COM2")));
    QVERIFY(second.errorString().contains(QStringLiteral("already exists")));
    QVERIFY(QFileInfo(ports.filePath(QStringLiteral("com2"))).isFile());
}

void PtyLineTest::unlinkLeavesAnotherLinesLink()
{
    QTemporaryDir ports;
    sim::PtyLine old;
    QVERIFY(old.linkAs(ports.path(), QStringLiteral("COM1")));
    // Someone else has since put their own line there.
    QFile::remove(old.linkPath());
    // The old line still holds its own terminal here, so the two slave paths differ and the last
    // check can tell whose link it is.
    sim::PtyLine newer;
    QVERIFY(newer.linkAs(ports.path(), QStringLiteral("COM1")));

    old.unlink();
    QCOMPARE(QFile::symLinkTarget(ports.filePath(QStringLiteral("com1"))), newer.slavePath());
}

QTEST_GUILESS_MAIN(PtyLineTest)
#include "tst_ptyline.moc"
