// The waterfall's plain classes: the history of rows and its memory bound, the
// colour map, the image drawn from the rows and what the readout says at a
// given point of it.
#include "plot/ColourMap.h"
#include "plot/WaterfallHistory.h"
#include "plot/WaterfallImage.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

using capture::SampleArray;
using plot::ColourMap;
using plot::WaterfallHistory;
using plot::WaterfallImage;

namespace {

// Capture n: sample k is (n + k) mod 128, a different row for every capture.
SampleArray captureSamples(int n)
{
    SampleArray samples{};
    for (std::size_t k = 0; k < samples.size(); ++k)
        samples[k] = std::uint8_t((n + int(k)) % 128);
    return samples;
}

const qint64 FirstCaptureTime = QDateTime(QDate(2026, 12, 16), QTime(17, 42, 5)).toMSecsSinceEpoch();

// Capture n ended n seconds after the first.
void addCaptures(WaterfallHistory &history, int from, int count)
{
    for (int n = from; n < from + count; ++n)
        history.add(captureSamples(n), FirstCaptureTime + 1000 * qint64(n));
}

// Relative luminance of an sRGB colour: how bright it looks.
double luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

} // namespace

class WaterfallTest : public QObject {
    Q_OBJECT

private slots:
    void historyKeepsTheNewestRows_data();
    void historyKeepsTheNewestRows();
    void historyMemoryStaysAtItsBound();
    void colourMapRunsDarkToBright();
    void sampleColoursFollowThePlotsLevel_data();
    void sampleColoursFollowThePlotsLevel();
    void columnsSpanTheAxisAsThePlot_data();
    void columnsSpanTheAxisAsThePlot();
    void imageShowsNewestOnTop();
    void imageFollowingAddsEqualsAFreshDrawing_data();
    void imageFollowingAddsEqualsAFreshDrawing();
    void readoutAtAPoint_data();
    void readoutAtAPoint();
};

void WaterfallTest::historyKeepsTheNewestRows_data()
{
    QTest::addColumn<int>("captures");
    QTest::newRow("one") << 1;
    QTest::newRow("a few") << 3;
    QTest::newRow("exactly full") << 1000;
    QTest::newRow("one over") << 1001;
    QTest::newRow("wrapped twice and a half") << 2500;
}

void WaterfallTest::historyKeepsTheNewestRows()
{
    QFETCH(int, captures);
    WaterfallHistory history;
    addCaptures(history, 0, captures);

    const int kept = std::min(captures, 1000);
    QCOMPARE(history.capacity(), 1000);
    QCOMPARE(history.size(), kept);
    QCOMPARE(history.added(), quint64(captures));
    for (int age : {0, 1, kept / 2, kept - 1}) {
        if (age >= kept)
            continue;
        const int n = captures - 1 - age;
        const SampleArray expected = captureSamples(n);
        for (int k : {1, 2, 255, 509, 510})
            QCOMPARE(history.sample(age, k), expected[std::size_t(k)]);
        QVERIFY(std::equal(history.row(age), history.row(age) + 510, expected.begin() + 1));
        QCOMPARE(history.time(age), FirstCaptureTime + 1000 * qint64(n));
    }
}

void WaterfallTest::historyMemoryStaysAtItsBound()
{
    WaterfallHistory history;
    QCOMPARE(history.bytesHeld(), std::size_t(0));
    addCaptures(history, 0, 1000);
    const std::size_t full = history.bytesHeld();
    // The rows and their times, and nothing to speak of beyond.
    QVERIFY2(full >= 1000 * (510 + sizeof(qint64)), QByteArray::number(quint64(full)));
    QVERIFY2(full <= 1000 * (510 + sizeof(qint64)) + 4096, QByteArray::number(quint64(full)));
    addCaptures(history, 1000, 4000);
    QCOMPARE(history.bytesHeld(), full);
    QCOMPARE(history.size(), 1000);
}

void WaterfallTest::colourMapRunsDarkToBright()
{
    // viridis: dark violet to yellow.
    QCOMPARE(ColourMap::colour(0), qRgb(0x44, 0x01, 0x54));
    QCOMPARE(ColourMap::colour(ColourMap::Size - 1), qRgb(0xFD, 0xE7, 0x25));
    QCOMPARE(ColourMap::colour(-5), ColourMap::colour(0));
    QCOMPARE(ColourMap::colour(999), ColourMap::colour(ColourMap::Size - 1));
    // Rounded to 8 bits, neighbouring entries may look alike; two apart,
    // the higher is always brighter, and so is every level than the one below.
    for (int index = 2; index < ColourMap::Size; ++index)
        QVERIFY2(luminance(ColourMap::colour(index)) > luminance(ColourMap::colour(index - 2)),
                 qPrintable(QStringLiteral("entry %1").arg(index)));
    for (int rise = 2; rise <= ColourMap::MaxRise; ++rise)
        QVERIFY2(luminance(ColourMap::colour(ColourMap::indexOfRise(rise)))
                     > luminance(ColourMap::colour(ColourMap::indexOfRise(rise - 2))),
                 qPrintable(QStringLiteral("rise %1").arg(rise)));
}

void WaterfallTest::sampleColoursFollowThePlotsLevel_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("index");
    // The plot's whole height: 80h at the bottom, FFh and 00h at the zero
    // level half way up, 7Fh at the top.
    QTest::newRow("80h, the bottom") << 0x80 << 0;
    QTest::newRow("9Dh, a noise floor below zero") << 0x9D << 29;
    QTest::newRow("FFh, just below zero") << 0xFF << 128;
    QTest::newRow("00h, the zero level") << 0x00 << 128;
    QTest::newRow("01h") << 0x01 << 129;
    QTest::newRow("40h") << 0x40 << 192;
    QTest::newRow("7Fh, the top") << 0x7F << 255;
}

void WaterfallTest::sampleColoursFollowThePlotsLevel()
{
    QFETCH(int, sample);
    QFETCH(int, index);
    QCOMPARE(ColourMap::sampleColours()[std::size_t(sample)], ColourMap::colour(index));
}

void WaterfallTest::columnsSpanTheAxisAsThePlot_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("index");
    // On the plot sample k lies 2k pixels right of 0 kHz, 1024 pixels wide.
    QTest::newRow("1024, first column") << 1024 << 0 << 1;
    QTest::newRow("1024, sample 5") << 1024 << 10 << 5;
    QTest::newRow("1024, 12 kHz") << 1024 << 512 << 256;
    QTest::newRow("1024, last sample") << 1024 << 1020 << 510;
    QTest::newRow("1024, beyond the last") << 1024 << 1023 << 510;
    QTest::newRow("1920, 12 kHz") << 1920 << 960 << 256;
    QTest::newRow("1920, last column") << 1920 << 1919 << 510;
    QTest::newRow("300, first column") << 300 << 0 << 1;
}

void WaterfallTest::columnsSpanTheAxisAsThePlot()
{
    QFETCH(int, width);
    QFETCH(int, x);
    QFETCH(int, index);
    QCOMPARE(WaterfallImage::sampleIndexAt(x, width), index);
}

void WaterfallTest::imageShowsNewestOnTop()
{
    WaterfallHistory history;
    const auto uniform = [](std::uint8_t sample) {
        SampleArray samples{};
        samples.fill(sample);
        return samples;
    };
    history.add(uniform(0x00), 1);
    history.add(uniform(0x40), 2);
    history.add(uniform(0x7F), 3);
    WaterfallImage image(history);
    image.setSize(QSize(64, 5));
    const QImage shown = image.toImage();
    QCOMPARE(shown.size(), QSize(64, 5));
    const QRgb expected[] = {ColourMap::colour(255), ColourMap::colour(192), ColourMap::colour(128),
                             WaterfallImage::EmptyColour, WaterfallImage::EmptyColour};
    for (int y = 0; y < 5; ++y)
        for (int x : {0, 31, 63})
            QCOMPARE(shown.pixel(x, y), expected[y]);
}

void WaterfallTest::imageFollowingAddsEqualsAFreshDrawing_data()
{
    QTest::addColumn<QList<int>>("batches");
    QTest::newRow("one at a time, past the height") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("several at once") << QList<int>{2, 3, 1, 4};
    QTest::newRow("more than the height at once") << QList<int>{2, 9, 1};
    QTest::newRow("past the history's capacity") << QList<int>{3, 1200, 2};
}

// The image keeps its lines in a ring and draws only new ones: after any run
// of captures it shows exactly what drawing every line anew shows.
void WaterfallTest::imageFollowingAddsEqualsAFreshDrawing()
{
    QFETCH(QList<int>, batches);
    const QSize size(97, 6);
    WaterfallHistory history;
    WaterfallImage following(history);
    following.setSize(size);
    int added = 0;
    for (int batch : batches) {
        addCaptures(history, added, batch);
        added += batch;
        following.update();
        WaterfallImage fresh(history);
        fresh.setSize(size);
        QCOMPARE(following.toImage(), fresh.toImage());
    }
}

void WaterfallTest::readoutAtAPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("levelOfZeroValue"); // the window's plot: 78 the console's, 63 the monitor's
    QTest::addColumn<QString>("text"); // empty: nothing under the point
    // Ten captures, the newest (9) at the top; 1024 columns, sample k at 2k.
    // Capture n's sample k is (n + k) mod 128, its value the negative of
    // that, its level as the plot's axis reads it that much above value 0's.
    QTest::newRow("newest, sample 5") << QPoint(10, 0) << 78 << "0.234375 kHz  92  17:42:14";
    QTest::newRow("newest, sample 5, monitor") << QPoint(10, 0) << 63 << "0.234375 kHz  77  17:42:14";
    QTest::newRow("newest, sample 1") << QPoint(0, 0) << 78 << "0.046875 kHz  88  17:42:14";
    QTest::newRow("second newest, 12 kHz") << QPoint(512, 1) << 78 << "12.000000 kHz  86  17:42:13";
    QTest::newRow("oldest, last sample") << QPoint(1023, 9) << 78 << "23.906250 kHz  204  17:42:05";
    QTest::newRow("below the oldest") << QPoint(10, 10) << 78 << "";
    QTest::newRow("left of the lines") << QPoint(-1, 0) << 78 << "";
    QTest::newRow("right of the lines") << QPoint(1024, 0) << 78 << "";
    QTest::newRow("above the lines") << QPoint(10, -1) << 78 << "";
}

void WaterfallTest::readoutAtAPoint()
{
    QFETCH(QPoint, point);
    QFETCH(int, levelOfZeroValue);
    QFETCH(QString, text);
    WaterfallHistory history;
    addCaptures(history, 0, 10);
    WaterfallImage image(history);
    image.setSize(QSize(1024, 40));
    const auto reading = image.readingAt(point);
    QCOMPARE(reading.has_value(), !text.isEmpty());
    if (reading)
        QCOMPARE(WaterfallImage::readoutText(*reading, capture::LevelScale(levelOfZeroValue)), text);
}

QTEST_MAIN(WaterfallTest)
#include "tst_waterfall.moc"
