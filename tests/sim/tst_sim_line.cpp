// The simulator at work over a real pseudo-terminal, talked to the way the
// programs talk to a receiver.
#include "tests/support/SimulatorThread.h"
#include "tests/support/SlaveLine.h"

#include "sim/AnalyzerStream.h"
#include "sim/ReplayFile.h"
#include "sim/SpectrumGenerator.h"

#include <QtTest>

using namespace sim;

// Lets the settings travel through a QVariant, which the data tables need for their columns. It
// must stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(sim::SimulatorSettings)

namespace {

// The code is taken as a raw byte, so a test can also pick one without a named constant, such as
// 0x15. All other settings keep their defaults.
SimulatorSettings model(std::uint8_t typeCode)
{
    SimulatorSettings settings;
    settings.receiver.typeCode = typeCode;
    return settings;
}

// An analyzer stream as fast as the test reads it.
SimulatorSettings fastStream()
{
    SimulatorSettings settings;
    // Zero switches pacing off.
    settings.rateBytesPerSecond = 0;
    return settings;
}

// Where each sync marker starts in `bytes`.
QList<qsizetype> markerPositions(const QByteArray &bytes)
{
    QList<qsizetype> positions;
    const QByteArray marker = AnalyzerStream::syncMarker();
    // Gives the marker's own position; the frame begins three status bytes earlier. Stepping by
    // one byte rather than by the marker's length means no occurrence is passed over.
    for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1))
        positions.append(at);
    return positions;
}

// The console's connect: identify twice, each after a purge, then the read.
QByteArray identifyLikeTheConsole(SlaveLine &line)
{
    // The second purge discards the first reply, and any stream still queued, so a receiver in
    // good order leaves exactly one reply to read.
    line.purge();
    line.send("M00\r\n");
    QTest::qWait(10);
    line.purge();
    line.send("M00\r\n");
    QTest::qWait(10);
    return line.receive(266);
}

} // namespace

// Each test runs its own simulator on a thread and opens the terminal's slave end as a program
// would. The line is declared after the simulator, so it is closed before the simulator is
// destroyed. Settings are fixed when the simulator is made, which is why tests fill them in first.
class SimLineTest : public QObject {
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void writtenSettingsReadBack_data();
    void writtenSettingsReadBack();
    void forgettingReceiverKeepsItsRecord();
    void frameNotUnderstoodGetsNoReply_data();
    void frameNotUnderstoodGetsNoReply();

    void analyzerFrames_data();
    void analyzerFrames();
    void commandEndsTheStream();
    void analyzerModeOutlivesTheLine_data();
    void analyzerModeOutlivesTheLine();
    void analyzerAtStartStreamsWhileTheLineIsOpen();
    void rateLimitsTheStream();

    void silentReceiverNeverReplies();
    void refusingReceiverRepliesWithoutM_data();
    void refusingReceiverRepliesWithoutM();
    void lateReply();
    void garbageHoldsNoMarker();
    void streamStallsAfterFrames();
    void lineHangsUp();
    void lineHangsUpAmidTheStream();
};

void SimLineTest::replies_data()
{
    QTest::addColumn<SimulatorSettings>("settings");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("KM40A identify") << model(TypeCodeKM40A) << QByteArray("M00\r\n") << QByteArray("M0008\r\n");
    QTest::newRow("KM40B identify") << model(TypeCodeKM40B) << QByteArray("M00\r\n") << QByteArray("M000A\r\n");
    QTest::newRow("KM40C identify") << model(TypeCodeKM40C) << QByteArray("M00\r\n") << QByteArray("M0014\r\n");
    QTest::newRow("raw type code identify") << model(0x15) << QByteArray("M00\r\n") << QByteArray("M0015\r\n");
    // The models differ in their identify reply only; these five commands must answer alike for
    // all three. The decimal type code in the name keeps the rows apart.
    for (const std::uint8_t type : {TypeCodeKM40A, TypeCodeKM40B, TypeCodeKM40C}) {
        const QByteArray name = "type " + QByteArray::number(type);
        QTest::newRow(name + " read settings") << model(type) << QByteArray("M06\r\n") << QByteArray("M060000\r\n");
        // A write is acknowledged with its code alone; the record isn't echoed.
        QTest::newRow(name + " write settings") << model(type) << QByteArray("M070120\r\n") << QByteArray("M07\r\n");
        QTest::newRow(name + " ADC") << model(type) << QByteArray("M05\r\n") << QByteArray("M0503E8\r\n");
        QTest::newRow(name + " jumper test") << model(type) << QByteArray("M0A\r\n") << QByteArray("M0A03\r\n");
        QTest::newRow(name + " hardware test") << model(type) << QByteArray("M09\r\n") << QByteArray("M09\r\n");
    }

    // Two different settings bytes show their order in the reply: 0x2E and 0x0F come back as 2E0F,
    // byte 1 first, in uppercase hexadecimal with leading zeros.
    SimulatorSettings chosen;
    chosen.receiver.settingsByte1 = 0x2E;
    chosen.receiver.settingsByte2 = 0x0F;
    chosen.receiver.adcCode = 0xFFFF;
    chosen.receiver.jumperTestByte = 0x07;
    QTest::newRow("chosen settings record") << chosen << QByteArray("M06\r\n") << QByteArray("M062E0F\r\n");
    QTest::newRow("chosen ADC code") << chosen << QByteArray("M05\r\n") << QByteArray("M05FFFF\r\n");
    QTest::newRow("chosen jumper byte") << chosen << QByteArray("M0A\r\n") << QByteArray("M0A07\r\n");
}

void SimLineTest::replies()
{
    QFETCH(SimulatorSettings, settings);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    QVERIFY(line.isOpen());
    QCOMPARE(line.exchange(frame), reply);
}

void SimLineTest::writtenSettingsReadBack_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("zero") << QByteArray("0000");
    QTest::newRow("relay 2, letter 4, indication, KM40B options") << QByteArray("2E0F");
    // Catches a receiver that masks off bits it has no use for.
    QTest::newRow("every bit") << QByteArray("FFFF");
    QTest::newRow("5Ch") << QByteArray("5C01");
}

void SimLineTest::writtenSettingsReadBack()
{
    QFETCH(QByteArray, record);
    SimulatorThread simulator(model(TypeCodeKM40B));
    SlaveLine line(simulator.slavePath());
    QCOMPARE(line.exchange("M07" + record + "\r\n"), QByteArray("M07\r\n"));
    QCOMPARE(line.exchange("M06\r\n"), "M06" + record + "\r\n");
    // It is the receiver's, not the line's: it outlives a reopening.
    line.close();
    // Gives the simulator time to notice that the line closed before it is opened again.
    QTest::qWait(60);
    SlaveLine again(simulator.slavePath());
    QCOMPARE(again.exchange("M06\r\n"), "M06" + record + "\r\n");
}

// The write of 0100 is acknowledged like any other, yet the record still reads 2E00. Only reading
// back tells a program whether its write took effect.
void SimLineTest::forgettingReceiverKeepsItsRecord()
{
    SimulatorSettings settings = model(TypeCodeKM40A);
    settings.receiver.settingsByte1 = 0x2E;
    settings.receiver.forgetWrites = true;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    QCOMPARE(line.exchange("M070100\r\n"), QByteArray("M07\r\n"));
    QCOMPARE(line.exchange("M06\r\n"), QByteArray("M062E00\r\n"));
}

void SimLineTest::frameNotUnderstoodGetsNoReply_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("unknown code 01h") << QByteArray("M01\r\n");
    QTest::newRow("unknown code 0Ch") << QByteArray("M0C\r\n");
    QTest::newRow("unknown code 10h") << QByteArray("M10\r\n");
    // In uppercase this code would start analyzer mode.
    QTest::newRow("lowercase code digit") << QByteArray("M0b\r\n");
    QTest::newRow("code not hexadecimal") << QByteArray("M0G\r\n");
    QTest::newRow("one code digit") << QByteArray("M0\r\n");
    QTest::newRow("no CR") << QByteArray("M00\n");
    QTest::newRow("write without payload") << QByteArray("M07\r\n");
    // Three digits where the record takes four.
    QTest::newRow("write with a short payload") << QByteArray("M072E0\r\n");
    QTest::newRow("write with a payload not hexadecimal") << QByteArray("M072E0Z\r\n");
    QTest::newRow("payload where none belongs") << QByteArray("M062E0F\r\n");
    QTest::newRow("no 'M'") << QByteArray("X00\r\n");
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    QTest::newRow("noise") << QByteArray("\x00\xff\r\n", 4);
}

void SimLineTest::frameNotUnderstoodGetsNoReply()
{
    QFETCH(QByteArray, frame);
    SimulatorThread simulator(model(TypeCodeKM40B));
    SlaveLine line(simulator.slavePath());
    // Silence is the only sign of a rejected frame: there is no error reply. The read that follows
    // also shows that remains of the bad frame don't spoil the next one.
    QCOMPARE(line.exchange(frame), QByteArray());
    // A bad write stored nothing, and the receiver still answers.
    QCOMPARE(line.exchange("M06\r\n"), QByteArray("M060000\r\n"));
}

void SimLineTest::analyzerFrames_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("jumperByte");
    QTest::addColumn<int>("buttonByte");
    // The columns are samples per frame, then the first and second status bytes. A frame is 3
    // status bytes, a 29-byte marker and the samples, so this one is 544 bytes long.
    QTest::newRow("default frame") << 512 << 0x81 << 0x00;
    QTest::newRow("short frames, status bytes like the marker's start") << 100 << 0x03 << 0x04;
    // The smallest frame here is 33 bytes, so markers follow each other closely.
    QTest::newRow("one sample per frame") << 1 << 0xFF << 0x0F;
}

void SimLineTest::analyzerFrames()
{
    QFETCH(int, samples);
    QFETCH(int, jumperByte);
    QFETCH(int, buttonByte);
    SimulatorSettings settings = fastStream();
    settings.stream.samplesPerFrame = samples;
    settings.stream.jumperByte = std::uint8_t(jumperByte);
    settings.stream.buttonByte = std::uint8_t(buttonByte);
    // Keeps the button byte constant; were it to toggle, the comparison in each frame would not
    // hold.
    settings.stream.buttonToggleMs = 0;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());

    line.purge();
    line.send("M0B\r\n");
    const QByteArray stream = line.receive(2000, 40000);
    QVERIFY(stream.startsWith("M0B\r\n"));
    // Drops the five bytes of the mode command's reply, so that positions count from the first
    // frame.
    const QByteArray frames = stream.mid(5);

    const QList<qsizetype> markers = markerPositions(frames);
    // Must precede the call to first(), which needs a list that isn't empty.
    QVERIFY2(markers.size() >= 10, qPrintable(QString::number(markers.size())));
    QCOMPARE(markers.first(), qsizetype(3)); // the stream starts with a frame
    for (int i = 0; i < markers.size(); ++i) {
        const qsizetype at = markers[i];
        QCOMPARE(quint8(frames[at - 3]), quint8(jumperByte));
        QCOMPARE(quint8(frames[at - 2]), quint8(buttonByte));
        // The last frame may be cut off where receiving stopped, so only frames with a successor
        // are measured. For the default frame the markers are 544 apart, and 544 - 29 - 3 leaves
        // 512 samples.
        if (i + 1 < markers.size()) {
            // The samples run up to the next frame's status bytes, and no
            // marker turns up among them.
            QCOMPARE(markers[i + 1] - at - 29 - 3, qsizetype(samples));
            const QByteArray run = frames.mid(at + 29, samples);
            for (const char sample : run) {
                // The cast matters where char is signed: a sample of 80h or more would otherwise
                // be negative.
                const int value = SpectrumGenerator::valueOf(std::uint8_t(sample));
                QVERIFY(value >= SpectrumGenerator::LowestValue && value <= SpectrumGenerator::HighestValue);
            }
        }
    }
}

void SimLineTest::commandEndsTheStream()
{
    SimulatorThread simulator(model(TypeCodeKM40B));
    SlaveLine line(simulator.slavePath());
    QVERIFY(line.exchange("M0B\r\n", 200).startsWith("M0B\r\n"));
    // Frames must keep coming after the first batch, or the next step would not interrupt a
    // running stream.
    QVERIFY(!line.receive(100).isEmpty());
    // The console presses connect again while the stream runs.
    QCOMPARE(identifyLikeTheConsole(line), QByteArray("M000A\r\n"));
    QCOMPARE(line.exchange("M06\r\n"), QByteArray("M060000\r\n"));
    // The stream must not resume once the commands are answered.
    QCOMPARE(line.receive(200), QByteArray());
}

void SimLineTest::analyzerModeOutlivesTheLine_data()
{
    QTest::addColumn<bool>("replayed");
    QTest::newRow("generated frames") << false;
    QTest::newRow("replayed recording") << true;
}

// "km40ctl analyzer && km40ctl capture": the mode command in one program, the
// stream read by the next. Nothing the first one left unread reaches the
// second: its stream starts with a whole frame.
void SimLineTest::analyzerModeOutlivesTheLine()
{
    QFETCH(bool, replayed);
    SimulatorSettings settings = fastStream();
    QTemporaryDir dir;
    if (replayed) {
        // Five frames, each with a jumper byte of its own, after a stray byte.
        QFile recording(dir.filePath("field.raw"));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        AnalyzerStream stream;
        // One byte ahead of the first frame, so that replay has to find the frame's start rather
        // than begin at the file's.
        recording.write("\xAA");
        for (int frame = 0; frame < 5; ++frame) {
            QByteArray bytes = stream.nextFrame(frame);
            // The first status byte numbers the frames from 10h to 14h.
            bytes[0] = char(0x10 + frame);
            recording.write(bytes);
        }
        recording.close();
        QString error;
        settings.replay = ReplayFile::open(recording.fileName(), error);
        QVERIFY2(settings.replay, qPrintable(error));
    }
    // The recording was made with default stream settings too, so one length serves both rows.
    const qsizetype frameLength = AnalyzerStream(settings.stream).frameLength();
    SimulatorThread simulator(settings);
    {
        SlaveLine first(simulator.slavePath());
        QVERIFY(first.exchange("M0B\r\n", 200).startsWith("M0B\r\n"));
        // It closes with the line's buffer full of unread frames.
    }
    // The second round shows that a reader who closes amid the stream leaves no partial frame for
    // the next one either.
    for (int opening = 0; opening < 2; ++opening) {
        QTest::qWait(300); // nobody has the line open
        SlaveLine next(simulator.slavePath());
        // Eight frames are more than two passes over the replayed part, so the even spacing
        // checked below also covers the jump from its end back to its start.
        const QByteArray bytes = next.receive(3000, int(8 * frameLength));
        const QList<qsizetype> markers = markerPositions(bytes);
        QVERIFY2(markers.size() >= 5, qPrintable(QString::number(bytes.size())));
        QCOMPARE(markers.first(), qsizetype(AnalyzerStream::StatusLength));
        for (qsizetype i = 1; i < markers.size(); ++i)
            QCOMPARE(markers[i] - markers[i - 1], frameLength);
        if (replayed) {
            // 14h never appears: replay runs from the first frame's start to the last frame's
            // start. The first marker is at offset 4 and the last at 4 + 4 * 544 = 2180, so 2176
            // bytes are played, which is four frames.
            for (const qsizetype at : markers)
                QVERIFY(quint8(bytes[at - 3]) >= 0x10 && quint8(bytes[at - 3]) <= 0x13);
        }
    }

    // A command ends analyzer mode, for this program and the next. Its reply
    // follows what of the stream was already on its way, and nothing after.
    SlaveLine line(simulator.slavePath());
    line.purge();
    line.send("M00\r\n");
    QVERIFY(line.receive(1000).endsWith("M000A\r\n"));
    QCOMPARE(line.receive(300), QByteArray());
    line.close();
    // The simulator should see the line closed before the next opening, so that this counts as a
    // new program.
    QTest::qWait(100);
    SlaveLine last(simulator.slavePath());
    // An opening on its own must not bring the stream back.
    QCOMPARE(last.receive(300), QByteArray());
    QCOMPARE(last.exchange("M00\r\n"), QByteArray("M000A\r\n"));
}

void SimLineTest::analyzerAtStartStreamsWhileTheLineIsOpen()
{
    SimulatorSettings settings;
    // No mode command is sent in this test; the stream has to start from this setting alone.
    settings.analyzerAtStart = true;
    SimulatorThread simulator(settings);
    for (int opening = 0; opening < 2; ++opening) {
        SlaveLine line(simulator.slavePath());
        line.purge();
        const QByteArray bytes = line.receive(400);
        // Two markers take at least one full frame length of stream, so more than a fragment
        // arrived.
        QVERIFY2(markerPositions(bytes).size() >= 2, qPrintable(QString::number(bytes.size())));
        line.close();
        QTest::qWait(100);
    }
}

void SimLineTest::rateLimitsTheStream()
{
    SimulatorSettings settings;
    settings.analyzerAtStart = true;
    settings.rateBytesPerSecond = 2000;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    // Receiving lasts one second, so the number of bytes is itself the rate. At 2000 bytes per
    // second that is between three and four default frames.
    const QByteArray bytes = line.receive(1000);
    // About 2000 bytes; well short of what an unpaced stream delivers.
    QVERIFY2(bytes.size() >= 500 && bytes.size() <= 3000, qPrintable(QString::number(bytes.size())));
}

void SimLineTest::silentReceiverNeverReplies()
{
    SimulatorSettings settings;
    settings.receiver.silent = true;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    // These are commands that a normal receiver answers, so the silence comes from the setting and
    // not from a bad frame.
    for (const QByteArray frame : {"M00\r\n", "M06\r\n", "M070101\r\n", "M05\r\n", "M0A\r\n", "M09\r\n", "M0B\r\n"})
        QCOMPARE(line.exchange(frame), QByteArray());
    // The last command asked for analyzer mode; a silent receiver must not start streaming either.
    QCOMPARE(line.receive(200), QByteArray());
}

void SimLineTest::refusingReceiverRepliesWithoutM_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");
    // Only the first letter changes; the code and the data are those of a normal reply.
    QTest::newRow("identify") << QByteArray("M00\r\n") << QByteArray("N000A\r\n");
    QTest::newRow("read settings") << QByteArray("M06\r\n") << QByteArray("N060000\r\n");
    QTest::newRow("write settings") << QByteArray("M071234\r\n") << QByteArray("N07\r\n");
    QTest::newRow("analyzer mode") << QByteArray("M0B\r\n") << QByteArray("N0B\r\n");
}

void SimLineTest::refusingReceiverRepliesWithoutM()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    SimulatorSettings settings;
    settings.receiver.nak = true;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    QCOMPARE(line.exchange(frame), reply);
    // Nothing was carried out: no stream follows, no record was stored.
    QCOMPARE(line.receive(200), QByteArray());
    // The record is still 0000 even after the row that wrote 1234. This read is refused as well,
    // yet its reply carries the record.
    QCOMPARE(line.exchange("M06\r\n"), QByteArray("N060000\r\n"));
}

void SimLineTest::lateReply()
{
    SimulatorSettings settings;
    settings.replyDelayMs = 500;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    // The console's read gives up after 266 ms: nothing by then.
    QCOMPARE(line.exchange("M00\r\n", 266), QByteArray());
    // The reply is due 500 ms after the command, roughly 234 ms after the first read gave up, and
    // it must arrive whole. Its length is seven bytes, CR and LF included.
    QCOMPARE(line.receive(1500, 7), QByteArray("M000A\r\n"));
}

void SimLineTest::garbageHoldsNoMarker()
{
    SimulatorSettings settings = fastStream();
    settings.stream.garbage = true;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    line.purge();
    line.send("M0B\r\n");
    const QByteArray bytes = line.receive(2000, 40000);
    QVERIFY(bytes.startsWith("M0B\r\n"));
    // Having no marker means something only if plenty arrived: an ordinary stream of 20000 bytes
    // would hold about 36.
    QVERIFY2(bytes.size() >= 20000, qPrintable(QString::number(bytes.size())));
    QVERIFY(markerPositions(bytes).isEmpty());
}

void SimLineTest::streamStallsAfterFrames()
{
    SimulatorSettings settings = fastStream();
    settings.stallAfterFrames = 3;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    line.purge();
    line.send("M0B\r\n");
    // No byte count is given, so that a fourth frame would have time to show up.
    const QByteArray bytes = line.receive(1000);
    QVERIFY(bytes.startsWith("M0B\r\n"));
    // Five bytes of reply and three frames of 544 make 1637.
    QCOMPARE(bytes.size(), 5 + 3 * (3 + 29 + 512));
    QCOMPARE(markerPositions(bytes).size(), 3);
    // The line stays open and the receiver answers again.
    QCOMPARE(line.exchange("M00\r\n"), QByteArray("M000A\r\n"));
}

void SimLineTest::lineHangsUp()
{
    QTemporaryDir ports;
    SimulatorSettings settings;
    settings.analyzerAtStart = true;
    settings.hangUpAfterMs = 300;
    SimulatorThread simulator(settings);
    QVERIFY(simulator.line().linkAs(ports.path(), QStringLiteral("COM2")));
    const QString link = ports.filePath(QStringLiteral("com2"));
    // Checked while the line is up, so that its absence at the end proves removal. isSymLink looks
    // at the link itself, whereas exists() would also be false for a link left dangling.
    QVERIFY(QFileInfo(link).isSymLink());
    SlaveLine line(link);
    QVERIFY(line.isOpen());
    QVERIFY(line.waitForHangUp(3000));
    // By the time a program notices the hang-up, the port's name must be gone too, or it could
    // find a dead port when it looks again.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void SimLineTest::lineHangsUpAmidTheStream()
{
    SimulatorSettings settings = fastStream();
    settings.hangUpAfterFrames = 2;
    SimulatorThread simulator(settings);
    SlaveLine line(simulator.slavePath());
    line.purge();
    line.send("M0B\r\n");
    // What the line still held when it went may be lost, as with a cable.
    const QByteArray bytes = line.receive(1000);
    // An upper bound only, since frames may be lost on the way. The exact number is checked at the
    // sending end, once the hang-up shows that sending is over.
    QVERIFY(markerPositions(bytes).size() <= 2);
    QVERIFY(line.waitForHangUp(3000));
    QCOMPARE(simulator.framesSent(), 2);
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(SimLineTest)
#include "tst_sim_line.moc"
