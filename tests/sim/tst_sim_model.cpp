// The simulated receiver's plain parts, without a terminal: the frame reader,
// the spectrum's encoding and bounds, the frame layout, the command line.
#include "sim/AnalyzerStream.h"
#include "sim/CommandFrameReader.h"
#include "sim/InputLine.h"
#include "sim/SimulatorOptions.h"
#include "sim/SpectrumGenerator.h"

#include <QtTest>

using namespace sim;

// Each slot builds its own reader, generator, stream or parser, so no state passes between tests
// and they can run in any order. A slot ending in _data fills the table for the slot of the same
// name, which Qt Test then runs once for each row. Time is handed in as a number of seconds, so
// minutes of simulated spectrum need no waiting.
class SimModelTest : public QObject {
    Q_OBJECT

private slots:
    void frameReaderCutsFramesFromPieces();
    void frameReaderDropsNoiseAndOverlongFrames();

    void sampleEncoding_data();
    void sampleEncoding();
    void spectrumStaysInsideBothGrids();
    void spectrumMoves();

    void frameLayout();
    void noRunOfFramesFormsAStrayMarker_data();
    void noRunOfFramesFormsAStrayMarker();
    void statusBytesChangeOverTime();

    void inputLineChangesTheJumpers_data();
    void inputLineChangesTheJumpers();

    void options_data();
    void options();
    void badOptions_data();
    void badOptions();
};

void SimModelTest::frameReaderCutsFramesFromPieces()
{
    // One reader is fed across several calls because it has to keep an unfinished frame between
    // them. Here even the terminator is split, with the CR ending one piece and the LF starting
    // the next.
    CommandFrameReader reader;
    QVERIFY(reader.feed("M0").empty());
    QVERIFY(reader.inFrame());
    QVERIFY(reader.feed("6\r").empty());
    // This piece ends the first frame, holds a whole second one and starts a third. Two frames
    // come out, and the unfinished "M07" keeps inFrame() true.
    const auto frames = reader.feed("\nM00\r\nM07");
    QCOMPARE(frames.size(), size_t(2));
    QCOMPARE(frames[0], QByteArray("M06\r\n"));
    QCOMPARE(frames[1], QByteArray("M00\r\n"));
    QVERIFY(reader.inFrame());
}

void SimModelTest::frameReaderDropsNoiseAndOverlongFrames()
{
    CommandFrameReader reader;
    // Bytes before an 'M' are not part of a frame; a second 'M' restarts it.
    auto frames = reader.feed(QByteArray::fromHex("ff00") + "junk\nMM0M00\r\n");
    // After the noise come "M", "M0" and "M00\r\n". Each new 'M' throws away what the one before
    // it had gathered, so just the last part is a frame.
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(frames[0], QByteArray("M00\r\n"));
    // The 'M' and MaxFrameLength zeros are already one byte over the limit before the CR arrives.
    // The reader must then wait for a new 'M' and not take the late CR LF as the end of a frame.
    frames = reader.feed("M" + QByteArray(CommandFrameReader::MaxFrameLength, '0') + "\r\n");
    QVERIFY(frames.empty());
    QVERIFY(!reader.inFrame());
}

void SimModelTest::sampleEncoding_data()
{
    // Values count downwards from the zero level, and a sample is their one's complement form with
    // the sign turned. Zero and negative values give -value, so -20 becomes 0x14. Positive ones
    // give 255 - value, so 100 becomes 155, which is 0x9B. Input is first limited to -127..127.
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("sample");
    QTest::newRow("zero") << 0 << 0x00;
    QTest::newRow("one above the zero level") << -1 << 0x01;
    QTest::newRow("carrier peak") << -20 << 0x14;
    // The rule alone would give 0x03 here. The next byte, 0x04, is sent instead, at the cost of
    // showing the point one step higher.
    QTest::newRow("-3 would be the marker's first byte") << -3 << 0x04;
    QTest::newRow("noise floor") << 100 << 0x9B;
    QTest::newRow("one below the zero level") << 1 << 0xFE;
    QTest::newRow("deepest") << 127 << 0x80;
    QTest::newRow("clamped low") << 500 << 0x80;
    QTest::newRow("clamped high") << -500 << 0x7F;
}

void SimModelTest::sampleEncoding()
{
    QFETCH(int, value);
    QFETCH(int, sample);
    QCOMPARE(int(SpectrumGenerator::sampleFor(value)), sample);
    // Decoding is checked just where it can give the value back. -3 shares 0x04 with -4, and the
    // clamped rows have lost their input: 500 was stored as 127.
    if (value != -3 && value >= -127 && value <= 127)
        QCOMPARE(SpectrumGenerator::valueOf(std::uint8_t(sample)), value);
}

void SimModelTest::spectrumStaysInsideBothGrids()
{
    // Heights are v * 128/95 pixels, positive downwards. The console's grid
    // spans 30 px above its zero level and 172 below, the monitor's 50 above
    // and 152 below.
    SpectrumGenerator spectrum(512, 7);
    // Both start values lie outside -127..127, so the first sample replaces them.
    int lowest = 1000;
    int highest = -1000;
    // 600 frames at steps of 0.25 s cover about 150 s of simulated time. The extremes are gathered
    // over the whole run and compared with the grids once, after the loop.
    for (int frame = 0; frame < 600; ++frame) {
        const QByteArray samples = spectrum.samples(frame * 0.25);
        QCOMPARE(samples.size(), 512);
        QVERIFY(!samples.contains(char(0x03)));
        for (const char sample : samples) {
            const int value = SpectrumGenerator::valueOf(std::uint8_t(sample));
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
    }
    // The tighter limit of the two grids is used on each side: 30 px above and 152 px below. In
    // values that allows -22 (-29.6, rounded to -30) up to 113 (152.3, rounded to 152).
    const auto pixels = [](int value) { return int(std::lround(value * 128.0 / 95.0)); };
    QVERIFY2(pixels(lowest) >= -30, qPrintable(QString::number(lowest)));
    QVERIFY2(pixels(highest) <= 152, qPrintable(QString::number(highest)));
    // A floor near the bottom and carriers that reach well above it.
    QVERIFY(highest >= 95);
    // Zero or less means that at least one carrier reached the zero level during the run.
    QVERIFY(lowest <= 0);
}

void SimModelTest::spectrumMoves()
{
    // The strongest point of the spectrum wanders as time goes on.
    SpectrumGenerator spectrum(512, 1);
    // The strongest point has the smallest value, hence the '<'. The raw bytes can't be compared
    // in its place: -20 is stronger than -1, but its byte 0x14 is larger than 0x01. On a tie the
    // first index stays.
    const auto peakAt = [&](double seconds) {
        const QByteArray samples = spectrum.samples(seconds);
        int peak = 0;
        for (int i = 1; i < samples.size(); ++i) {
            if (SpectrumGenerator::valueOf(std::uint8_t(samples[i]))
                < SpectrumGenerator::valueOf(std::uint8_t(samples[peak])))
                peak = i;
        }
        return peak;
    };
    // C++ leaves open which of the two calls runs first, so the result must hold for either order.
    QVERIFY(std::abs(peakAt(0.0) - peakAt(4.0)) >= 5);
}

void SimModelTest::frameLayout()
{
    StreamSettings settings;
    settings.jumperByte = 0xA5;
    settings.buttonByte = 0x0E;
    settings.buttonToggleMs = 0;
    AnalyzerStream stream(settings);
    const QByteArray frame = stream.nextFrame(1.0);
    // Three bytes precede the marker. The marker has 29 bytes, one for each value from 0x03 to
    // 0x1F, so it fills indexes 3 to 31 and the 512 samples start at 32.
    QCOMPARE(frame.size(), 3 + 29 + 512);
    QCOMPARE(quint8(frame[0]), quint8(0xA5));
    QCOMPARE(quint8(frame[1]), quint8(0x0E));
    QCOMPARE(frame.mid(3, 29), AnalyzerStream::syncMarker());
    QCOMPARE(quint8(frame[3]), quint8(0x03));
    QCOMPARE(quint8(frame[31]), quint8(0x1F));
}

void SimModelTest::noRunOfFramesFormsAStrayMarker_data()
{
    QTest::addColumn<int>("jumperByte");
    QTest::addColumn<int>("buttonByte");
    QTest::addColumn<int>("samples");
    QTest::newRow("defaults") << 0x81 << 0x00 << 512;
    // Status bytes that start the marker's own sequence: 03h 04h 05h, then
    // the marker's 03h breaks the run.
    QTest::newRow("status bytes 03h 04h") << 0x03 << 0x04 << 512;
    // With one sample a frame is 33 bytes long, so a marker's end, a sample and the next status
    // bytes lie close together at all 299 joins.
    QTest::newRow("short frames") << 0x03 << 0x04 << 1;
}

void SimModelTest::noRunOfFramesFormsAStrayMarker()
{
    QFETCH(int, jumperByte);
    QFETCH(int, buttonByte);
    QFETCH(int, samples);
    StreamSettings settings;
    settings.jumperByte = std::uint8_t(jumperByte);
    settings.buttonByte = std::uint8_t(buttonByte);
    settings.samplesPerFrame = samples;
    AnalyzerStream stream(settings);
    QByteArray bytes;
    const int frames = 300;
    for (int i = 0; i < frames; ++i)
        bytes += stream.nextFrame(i * 0.1);
    // count() also finds overlapping matches. More than 300 would mean a stray marker, fewer a
    // damaged one.
    QCOMPARE(bytes.count(AnalyzerStream::syncMarker()), frames);
    // Every marker lies exactly at its frame's place.
    const int length = stream.frameLength();
    // The search goes on one byte after each hit, not one marker length, so that an overlapping
    // match is not stepped over.
    for (qsizetype at = bytes.indexOf(AnalyzerStream::syncMarker()); at >= 0;
         at = bytes.indexOf(AnalyzerStream::syncMarker(), at + 1))
        QCOMPARE(at % length, qsizetype(3));
}

void SimModelTest::statusBytesChangeOverTime()
{
    StreamSettings settings;
    settings.jumperByte = 0x01;
    settings.buttonByte = 0x02;
    settings.buttonToggleMs = 2000;
    settings.jumperWalkMs = 1000;
    AnalyzerStream stream(settings);
    // The times lie in the middle of the periods, so rounding at an edge can't matter. With 2000
    // ms per toggle, 2.5 s is in the second period and bit 0 is flipped (0x02 to 0x03); 4.5 s is
    // in the third and it is back.
    QCOMPARE(stream.buttonByteAt(0.5), std::uint8_t(0x02));
    QCOMPARE(stream.buttonByteAt(2.5), std::uint8_t(0x03));
    QCOMPARE(stream.buttonByteAt(4.5), std::uint8_t(0x02));
    QCOMPARE(stream.jumperByteAt(0.5), std::uint8_t(0x01));
    QCOMPARE(stream.jumperByteAt(1.5), std::uint8_t(0x02));
    // The walk moves the set bit one place each second. After eight steps it has gone round the
    // byte and is at bit 0 again.
    QCOMPARE(stream.jumperByteAt(8.5), std::uint8_t(0x01));
}

void SimModelTest::inputLineChangesTheJumpers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after"); // -1: unchanged
    QTest::addColumn<bool>("error");

    QTest::newRow("open") << QByteArray("open") << 0x03 << 0x00 << false;
    // The words touch bits 0 and 1 and no others: 0xF7 with both cleared is 0xF4, and in the
    // "closed" row below 0x84 with both set is 0x87.
    QTest::newRow("open keeps the other bits") << QByteArray("open") << 0xF7 << 0xF4 << false;
    QTest::newRow("closed") << QByteArray("closed") << 0x00 << 0x03 << false;
    QTest::newRow("closed keeps the other bits") << QByteArray("closed") << 0x84 << 0x87 << false;
    QTest::newRow("blanks and a carriage return") << QByteArray("  open \r") << 0x03 << 0x00 << false;
    QTest::newRow("a whole byte") << QByteArray("jumper-test 0x81") << 0x03 << 0x81 << false;
    QTest::newRow("a whole byte in decimal") << QByteArray("jumper-test 2") << 0x03 << 0x02 << false;
    // A blank line is neither a change nor an error, unlike the rows after it.
    QTest::newRow("blank line") << QByteArray("") << 0x03 << -1 << false;
    QTest::newRow("byte out of range") << QByteArray("jumper-test 256") << 0x03 << -1 << true;
    QTest::newRow("no byte") << QByteArray("jumper-test") << 0x03 << -1 << true;
    QTest::newRow("unknown word") << QByteArray("shut") << 0x03 << -1 << true;
    QTest::newRow("a word too many") << QByteArray("open now") << 0x03 << -1 << true;
}

void SimModelTest::inputLineChangesTheJumpers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(bool, error);

    const InputLineEffect effect = readInputLine(line, std::uint8_t(before));
    QCOMPARE(!effect.error.isEmpty(), error);
    // The optional is checked before it is read, because reading an empty one is undefined.
    QCOMPARE(effect.jumperTestByte.has_value(), after >= 0);
    if (after >= 0)
        QCOMPARE(int(*effect.jumperTestByte), after);
}

void SimModelTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("portName");

    QTest::newRow("defaults") << QStringList{} << 10 << 11520 << "COM1";
    QTest::newRow("KM40A") << QStringList{"--model", "KM40A"} << 8 << 11520 << "COM1";
    QTest::newRow("km40c, any case") << QStringList{"--model", "km40c"} << 20 << 11520 << "COM1";
    QTest::newRow("raw code") << QStringList{"--model", "21"} << 21 << 11520 << "COM1";
    QTest::newRow("raw hex code") << QStringList{"-m", "0x15"} << 21 << 11520 << "COM1";
    QTest::newRow("rate 0") << QStringList{"--rate", "0", "--port", "COM7"} << 10 << 0 << "COM7";
}

void SimModelTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, typeCode);
    QFETCH(int, rate);
    QFETCH(QString, portName);
    SimulatorOptionsParser parser;
    // The program's name goes first, since a Qt argument list starts with it and the parser skips
    // it.
    QCOMPARE(parser.parse(QStringList{"km40sim"} + arguments), SimulatorOptionsParser::Outcome::Run);
    QCOMPARE(int(parser.options().settings.receiver.typeCode), typeCode);
    QCOMPARE(parser.options().settings.rateBytesPerSecond, rate);
    QCOMPARE(parser.options().portName, portName);
}

void SimModelTest::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row breaks one rule. "2G0F" has four characters, so the G is what fails, while "2E0" is
    // valid hex but one digit short. 256 is the first number that no longer fits a byte.
    QTest::newRow("unknown model") << QStringList{"--model", "KM50"};
    QTest::newRow("type code too big") << QStringList{"--model", "256"};
    QTest::newRow("settings not hex") << QStringList{"--settings", "2G0F"};
    QTest::newRow("settings too short") << QStringList{"--settings", "2E0"};
    QTest::newRow("negative rate") << QStringList{"--rate", "-5"};
    QTest::newRow("no samples") << QStringList{"--samples", "0"};
    QTest::newRow("port with a slash") << QStringList{"--port", "../com1"};
    QTest::newRow("hang-up not a number") << QStringList{"--hangup-after", "soon"};
    QTest::newRow("unknown option") << QStringList{"--frobnicate"};
    QTest::newRow("stray argument") << QStringList{"COM1"};
    QTest::newRow("replay without a file name") << QStringList{"--replay", ""};
}

void SimModelTest::badOptions()
{
    QFETCH(QStringList, arguments);
    SimulatorOptionsParser parser;
    QCOMPARE(parser.parse(QStringList{"km40sim"} + arguments), SimulatorOptionsParser::Outcome::Error);
    QVERIFY(!parser.errorText().isEmpty());
}

QTEST_GUILESS_MAIN(SimModelTest)
#include "tst_sim_model.moc"
