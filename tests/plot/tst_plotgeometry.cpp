/*
 * Pins the plot's pixel arithmetic to literal numbers: bytes to heights, grid offsets to lines,
 * samples to trace points. The static offsets come first, then lines and points placed by a grid
 * top and a zero level. The last test ties trace and grid together by reading each drawn byte back
 * against the horizontal lines. Client y grows downwards, so a negative height lies above the zero
 * level.
 */
#include "plot/PlotGeometry.h"

#include <QList>
#include <QString>
#include <QTest>

#include <cmath>

using plot::PlotGeometry;

class TestPlotGeometry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its _data slot by name and runs it once per row; QFETCH needs the
    // same column name and type.
    void sampleHeight_data();
    void sampleHeight();
    void gridLineOffsets();
    void gridLines_data();
    void gridLines();
    void tracePoints();
    void levelScaleReadsTheAxisLabels_data();
    void levelScaleReadsTheAxisLabels();
};

void TestPlotGeometry::sampleHeight_data()
{
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("height");
    QTest::newRow("00h") << 0x00 << 0;
    QTest::newRow("01h") << 0x01 << -1;
    QTest::newRow("0Ah") << 0x0A << -13;
    QTest::newRow("7Fh") << 0x7F << -171;
    // From 80h up the distance below zero is 255 minus the byte, times 128/95, rounded: 81h gives
    // 126, 169.8, so 170. FFh therefore lands on 0 like 00h.
    QTest::newRow("80h") << 0x80 << 171;
    QTest::newRow("81h") << 0x81 << 170;
    QTest::newRow("FEh") << 0xFE << 1;
    QTest::newRow("FFh") << 0xFF << 0;
}

void TestPlotGeometry::sampleHeight()
{
    QFETCH(int, sample);
    QFETCH(int, height);
    QCOMPARE(PlotGeometry::sampleHeight(std::uint8_t(sample)), height);
}

void TestPlotGeometry::gridLineOffsets()
{
    QCOMPARE(plot::PlotScale, 128.0 / 95);

    QList<int> horizontal;
    for (int i = 0; i < PlotGeometry::HorizontalLineCount; ++i)
        horizontal.append(PlotGeometry::horizontalLineOffset(i));
    QCOMPARE(horizontal, (QList<int>{0, 13, 27, 40, 54, 67, 81, 94, 108, 121, 135, 148, 162, 175, 189, 202}));

    QList<int> vertical;
    for (int j = 0; j < PlotGeometry::VerticalLineCount; ++j)
        vertical.append(PlotGeometry::verticalLineOffset(j));
    QCOMPARE(vertical, (QList<int>{0,   43,  85,  128, 171, 213, 256, 299, 341, 384, 427, 469, 512,
                                   555, 597, 640, 683, 725, 768, 811, 853, 896, 939, 981, 1024}));
    QCOMPARE(PlotGeometry::gridHeight(), 202);
}

void TestPlotGeometry::gridLines_data()
{
    QTest::addColumn<int>("gridTop");
    QTest::addColumn<int>("gridBottom");
    QTest::newRow("console") << 320 << 522;
    QTest::newRow("monitor") << 190 << 392;
}

void TestPlotGeometry::gridLines()
{
    QFETCH(int, gridTop);
    QFETCH(int, gridBottom);
    const PlotGeometry geometry(gridTop, 0);
    QCOMPARE(geometry.gridBottom(), gridBottom);
    QCOMPARE(geometry.horizontalLine(0), QLine(40, gridTop, 1064, gridTop));
    QCOMPARE(geometry.horizontalLine(15), QLine(40, gridBottom, 1064, gridBottom));
    QCOMPARE(geometry.horizontalLine(3), QLine(40, gridTop + 40, 1064, gridTop + 40));
    QCOMPARE(geometry.verticalLine(0), QLine(40, gridTop, 40, gridBottom));
    QCOMPARE(geometry.verticalLine(5), QLine(253, gridTop, 253, gridBottom));
    QCOMPARE(geometry.verticalLine(24), QLine(1064, gridTop, 1064, gridBottom));
}

void TestPlotGeometry::tracePoints()
{
    const PlotGeometry geometry(320, 350);
    capture::SampleArray samples{};
    samples[1] = 0x7F;
    samples[2] = 0x80;
    samples[255] = 0x0A;
    samples[510] = 0xFE;
    samples[511] = 0x7F; // beyond the trace

    // Point 0 takes the height of sample 1, not of samples[0], which is 0 here and would give y
    // 350.
    QCOMPARE(geometry.tracePoint(0, samples), QPoint(40, 179));
    QCOMPARE(geometry.tracePoint(1, samples), QPoint(42, 179));
    QCOMPARE(geometry.tracePoint(2, samples), QPoint(44, 521));
    QCOMPARE(geometry.tracePoint(3, samples), QPoint(46, 350));
    QCOMPARE(geometry.tracePoint(255, samples), QPoint(550, 337));
    // x is 40 + 2 * 510, and FEh lies one pixel below 350.
    QCOMPARE(geometry.tracePoint(510, samples), QPoint(1060, 351));
}

void TestPlotGeometry::levelScaleReadsTheAxisLabels_data()
{
    QTest::addColumn<int>("gridTop");
    QTest::addColumn<int>("zeroLevel");
    QTest::addColumn<int>("levelOfZeroValue");
    QTest::addColumn<bool>("filesScale");
    // The zero level is 30 pixels under the grid top, at 13.5 pixels per ten units: 100 - 22.2
    // rounds to 78. The monitor's 50 pixels give 63.
    QTest::newRow("console") << 320 << 350 << 78 << true;
    QTest::newRow("monitor") << 190 << 240 << 63 << false;
}

// Every byte where the trace draws it, read against the labelled lines
// ("100" on line 0, ten less a line down to "0"), reads its level to within
// a unit; the files' scale is the console's.
void TestPlotGeometry::levelScaleReadsTheAxisLabels()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    QFETCH(int, levelOfZeroValue);
    QFETCH(bool, filesScale);
    const PlotGeometry geometry(gridTop, zeroLevel);
    const capture::LevelScale scale = geometry.levelScale();
    QCOMPARE(scale.levelOfZeroValue(), levelOfZeroValue);
    QCOMPARE(scale == capture::LevelScale::fileScale(), filesScale);
    const double pixelsPerLine = PlotGeometry::horizontalLineOffset(10) / 10.0;
    for (int sample = 0; sample <= 0xFF; ++sample) {
        const int y = zeroLevel + PlotGeometry::sampleHeight(std::uint8_t(sample));
        // For 80h on the console y is 521, so the reading is 100 - 2010 / 13.5, about -48.9.
        const double reading = PlotGeometry::TopLineLevel - 10 * (y - gridTop) / pixelsPerLine;
        QVERIFY2(std::abs(reading - scale.level(std::uint8_t(sample))) < 1,
                 qPrintable(QStringLiteral("%1h reads %2").arg(sample, 2, 16, QLatin1Char('0')).arg(reading)));
    }
}

QTEST_GUILESS_MAIN(TestPlotGeometry)
#include "tst_plotgeometry.moc"
