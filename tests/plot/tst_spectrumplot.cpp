#include "capture/TraceStatistics.h"
#include "plot/SpectrumPlot.h"
#include "tests/support/PixelRuns.h"
#include "tests/support/PlotPixels.h"

#include <QPainter>
#include <QTest>

#include <cmath>

using capture::SampleArray;
using plot::PlotGeometry;
using plot::SpectrumPlot;

namespace {
// Equals what QImage::pixel() returns for a pixel nobody painted after fill(Qt::transparent).
constexpr QRgb Transparent = 0x00000000;

// Written out instead of taken from PlotGeometry, so a rounding error there can't slip into the
// expected values as well.
const QList<int> HorizontalOffsets{0, 13, 27, 40, 54, 67, 81, 94, 108, 121, 135, 148, 162, 175, 189, 202};
const QList<int> VerticalOffsets{0,   43,  85,  128, 171, 213, 256, 299, 341, 384, 427, 469, 512,
                                 555, 597, 640, 683, 725, 768, 811, 853, 896, 939, 981, 1024};

// Room for the whole plot: x up to 1064, y down to 171 below the zero level.
const QSize RoomyClient(1100, 600);

// Samples not named are 00h, which lies on the zero level. If an index occurs twice the last value
// wins; indexes aren't checked and must lie within the array.
SampleArray samplesWith(std::initializer_list<std::pair<int, std::uint8_t>> values)
{
    SampleArray samples{};
    for (const auto &[index, value] : values)
        samples[std::size_t(index)] = value;
    return samples;
}

// The trace starts at the grid's left edge and advances two pixels a sample: k = 30 gives x 100,
// and k = 510 gives 1060, four pixels short of the grid's right edge.
int traceX(int k)
{
    return 40 + 2 * k;
}

// What the plot puts on a transparent client area of `size` at `ratio`, in
// device pixels.
QImage clientView(const SpectrumPlot &plot, QSize size = RoomyClient, qreal ratio = 1)
{
    // The image is sized in device pixels, 1100 x 600 at 1.25 becoming 1375 x 750. Once it knows
    // its ratio, the painter works in design coordinates while pixel() still takes device ones.
    QImage client(size * ratio, QImage::Format_ARGB32_Premultiplied);
    client.setDevicePixelRatio(ratio);
    // A new QImage has undefined contents, so without this the checks for transparent pixels would
    // read garbage.
    client.fill(Qt::transparent);
    QPainter painter(&client);
    plot.paint(painter);
    return client;
}
} // namespace

class TestSpectrumPlot : public QObject {
    Q_OBJECT

private slots:
    void nothingIsDrawnBeforeTheFirstPlot();
    void gridLines_data();
    void gridLines();
    void flatTraceOverTheGrid_data();
    void flatTraceOverTheGrid();
    void tracePoints_data();
    void tracePoints();
    void nothingIsDrawnOutsideThePlot_data();
    void nothingIsDrawnOutsideThePlot();
    void layerMatchesOnePixelPenLines_data();
    void layerMatchesOnePixelPenLines();
    void everyPlotStartsFromScratch();
    void paintBlitsTheLayerOverTheBackground();
    void layerCoversThePlotAreaOnly_data();
    void layerCoversThePlotAreaOnly();
    void plotTellsWhatChanged();
    void plotsInTurnMatchAFreshDrawing_data();
    void plotsInTurnMatchAFreshDrawing();
    void smallClientClipsSilently();
    void gridAtDeviceRatios_data();
    void gridAtDeviceRatios();
    void traceAtDeviceRatios_data();
    void traceAtDeviceRatios();
    void ratioChangeRedrawsThePlot();
};

void TestSpectrumPlot::nothingIsDrawnBeforeTheFirstPlot()
{
    const SpectrumPlot plot(PlotGeometry(320, 350));
    QCOMPARE(plot.layer().format(), QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!plot.hasPlot());
    // Painting before the first plot is allowed and must leave the client untouched.
    const QImage client = clientView(plot);
    for (int y = 0; y < RoomyClient.height(); y += 7)
        for (int x = 0; x < RoomyClient.width(); x += 3)
            QCOMPARE(client.pixel(x, y), Transparent);
}

// The two geometries differ in what reaches lowest. On the console the grid bottom (522) is below
// the lowest trace point (350 + 171 = 521); on the monitor the trace (240 + 171 = 411) goes below
// the grid bottom (392).
static void addGeometries()
{
    QTest::addColumn<int>("gridTop");
    QTest::addColumn<int>("zeroLevel");
    QTest::newRow("console") << 320 << 350;
    QTest::newRow("monitor") << 190 << 240;
}

void TestSpectrumPlot::gridLines_data()
{
    addGeometries();
}

void TestSpectrumPlot::gridLines()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    SpectrumPlot plot(PlotGeometry(gridTop, zeroLevel));
    // All samples 00h: the trace is a level line on the zero level.
    plot.plot(SampleArray{});
    const QImage layer = clientView(plot);

    // Every pixel of these rows can be expected grey because the flat trace lies between two
    // lines: 350 between 347 and 360 on the console, 240 between 230 and 244 on the monitor.
    for (int offset : HorizontalOffsets) {
        const int y = gridTop + offset;
        QCOMPARE(layer.pixel(39, y), Transparent);
        for (int x = 40; x <= 1064; ++x) {
            if (layer.pixel(x, y) != Grey)
                QFAIL(qPrintable(QStringLiteral("horizontal line at y %1 not grey at x %2").arg(y).arg(x)));
        }
        QCOMPARE(layer.pixel(1065, y), Transparent);
    }
    for (int offset : VerticalOffsets) {
        const int x = 40 + offset;
        QCOMPARE(layer.pixel(x, gridTop - 1), Transparent);
        for (int y = gridTop; y <= gridTop + 202; ++y) {
            // The trace (x 40 to 1060) goes over the grid.
            const QRgb expected = y == zeroLevel && x <= 1060 ? Green : Grey;
            if (layer.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("vertical line at x %1 wrong at y %2").arg(x).arg(y)));
        }
        QCOMPARE(layer.pixel(x, gridTop + 203), Transparent);
    }
    // Between the lines the layer stays clear.
    QCOMPARE(layer.pixel(60, gridTop + 5), Transparent);
    QCOMPARE(layer.pixel(1000, gridTop + 195), Transparent);
}

// 00h and FFh both have height 0, so either one must draw the same level line.
void TestSpectrumPlot::flatTraceOverTheGrid_data()
{
    QTest::addColumn<int>("gridTop");
    QTest::addColumn<int>("zeroLevel");
    QTest::addColumn<int>("sample");
    QTest::newRow("console, all 00h") << 320 << 350 << 0x00;
    QTest::newRow("console, all FFh") << 320 << 350 << 0xFF;
    QTest::newRow("monitor, all 00h") << 190 << 240 << 0x00;
    QTest::newRow("monitor, all FFh") << 190 << 240 << 0xFF;
}

void TestSpectrumPlot::flatTraceOverTheGrid()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    QFETCH(int, sample);
    SampleArray samples;
    samples.fill(std::uint8_t(sample));
    SpectrumPlot plot(PlotGeometry(gridTop, zeroLevel));
    plot.plot(samples);

    for (int x = 40; x <= 1060; ++x)
        QCOMPARE(clientView(plot).pixel(x, zeroLevel), Green);
    // Just past the trace's end nothing is drawn until the last vertical grid line at 1064.
    QCOMPARE(clientView(plot).pixel(1061, zeroLevel), Transparent);
    QCOMPARE(clientView(plot).pixel(1064, zeroLevel), Grey);
    // The trace is one pixel thick. Column 50 lies between the vertical lines at 40 and 83, so no
    // grid line can hide a thicker trace here.
    QCOMPARE(clientView(plot).pixel(50, zeroLevel - 1), Transparent);
    QCOMPARE(clientView(plot).pixel(50, zeroLevel + 1), Transparent);
}

void TestSpectrumPlot::tracePoints_data()
{
    addGeometries();
}

void TestSpectrumPlot::tracePoints()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    // The samples in between are 00h, so apart from the first each value makes a spike of its own.
    // Sample 1 also sets point 0, which gives the level first segment, and 510 is the trace's last
    // point.
    const SampleArray samples = samplesWith(
        {{1, 0x7F}, {10, 0x01}, {20, 0x0A}, {30, 0x7F}, {40, 0x80}, {50, 0xFE}, {60, 0xFF}, {70, 0x81}, {510, 0x80}});
    SpectrumPlot plot(PlotGeometry(gridTop, zeroLevel));
    plot.plot(samples);
    const QImage layer = clientView(plot);

    const QList<std::pair<int, int>> points{{10, -1}, {20, -13}, {30, -171}, {40, 171},
                                            {50, 1},  {60, 0},   {70, 170},  {510, 171}};
    for (const auto &[k, height] : points)
        QCOMPARE(layer.pixel(traceX(k), zeroLevel + height), Green);

    // The first segment is level, 171 pixels above the zero level.
    for (int x = 40; x <= 42; ++x)
        QCOMPARE(layer.pixel(x, zeroLevel - 171), Green);
    QCOMPARE(layer.pixel(39, zeroLevel - 171), Transparent);
    // Each point is joined to the next: the steep segment from P1 down to P2.
    for (int y = zeroLevel - 171; y <= zeroLevel; ++y) {
        // The segment runs from (42, zero level - 171) to (44, zero level), so it is far steeper
        // than wide. Which of the three columns holds a given row depends on line rasterising; the
        // check asks just that no row is skipped.
        const bool joined = layer.pixel(42, y) == Green || layer.pixel(43, y) == Green || layer.pixel(44, y) == Green;
        QVERIFY2(joined, qPrintable(QStringLiteral("gap at y %1").arg(y)));
    }
    // A sample of 80h lies 171 pixels below the zero level.
    QCOMPARE(layer.pixel(traceX(40), zeroLevel + 171), Green);
    // Not compared with Transparent: on the console this row is 350 + 172 = 522, the grid's grey
    // bottom line.
    QVERIFY(layer.pixel(traceX(40), zeroLevel + 172) != Green);
}

void TestSpectrumPlot::nothingIsDrawnOutsideThePlot_data()
{
    addGeometries();
}

void TestSpectrumPlot::nothingIsDrawnOutsideThePlot()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    // Extremes everywhere: alternate 7Fh and 80h.
    SampleArray samples;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? 0x7F : 0x80;
    SpectrumPlot plot(PlotGeometry(gridTop, zeroLevel));
    plot.plot(samples);

    // Both corners belong to the rectangle. It spans y 179 to 522 for the console and 69 to 411
    // for the monitor.
    const QRect plotArea =
        QRect(QPoint(40, std::min(gridTop, zeroLevel - 171)), QPoint(1064, std::max(gridTop + 202, zeroLevel + 171)));
    const QImage layer = clientView(plot);
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb pixel = layer.pixel(x, y);
            if (!plotArea.contains(x, y) && pixel != Transparent)
                QFAIL(qPrintable(QStringLiteral("drawn outside the plot at %1, %2").arg(x).arg(y)));
            // Edges must be hard: an antialiased line would leave mixed shades next to the two
            // plain colours.
            if (pixel != Transparent && pixel != Grey && pixel != Green)
                QFAIL(qPrintable(QStringLiteral("blended colour at %1, %2").arg(x).arg(y)));
        }
    }
}

void TestSpectrumPlot::layerMatchesOnePixelPenLines_data()
{
    addGeometries();
}

// The plot as a straightforward painter draws it: every grid line and every
// trace segment with a one-pixel pen, grid first, then the trace.
void TestSpectrumPlot::layerMatchesOnePixelPenLines()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    const PlotGeometry geometry(gridTop, zeroLevel);
    SampleArray samples;
    // The fixed seed gives the same samples on every run, so a failure can be repeated. The
    // multiplication wraps in 32-bit unsigned arithmetic, which is well defined.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Stretches of small noise and of wild jumps.
        samples[i] = (i / 64) % 2 ? std::uint8_t(seed >> 24) : std::uint8_t(0xF8 + (seed >> 29));
    }
    SpectrumPlot plot(geometry);
    plot.plot(samples);

    QImage reference(RoomyClient, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is compared.
        QPainter painter(&reference);
        QPen pen(QColor(128, 128, 128));
        pen.setWidth(1);
        painter.setPen(pen);
        for (int i = 0; i < PlotGeometry::HorizontalLineCount; ++i)
            painter.drawLine(geometry.horizontalLine(i));
        for (int j = 0; j < PlotGeometry::VerticalLineCount; ++j)
            painter.drawLine(geometry.verticalLine(j));
        pen.setColor(QColor(0, 128, 0));
        painter.setPen(pen);
        // Each segment joins a point to the one before it, hence the start at 1. Neighbouring
        // segments share an end point, so the trace has no gaps.
        for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k)
            painter.drawLine(geometry.tracePoint(k - 1, samples), geometry.tracePoint(k, samples));
    }
    // Compares every pixel, so extra drawing fails as well as absent drawing. A failure doesn't
    // tell where the images differ.
    QVERIFY(clientView(plot) == reference);
}

void TestSpectrumPlot::everyPlotStartsFromScratch()
{
    SpectrumPlot plot(PlotGeometry(320, 350));
    plot.plot(samplesWith({{30, 0x7F}, {40, 0x80}}));
    QCOMPARE(clientView(plot).pixel(traceX(30), 179), Green);

    plot.plot(SampleArray{});
    // Rows 179 and 521 are where the old peaks stood, 350 - 171 and 350 + 171. Neither pixel is on
    // a grid line, so anything found there would be left over from the first plot.
    QCOMPARE(clientView(plot).pixel(traceX(30), 179), Transparent);
    QCOMPARE(clientView(plot).pixel(traceX(40), 521), Transparent);
    QCOMPARE(clientView(plot).pixel(traceX(30), 350), Green);
}

void TestSpectrumPlot::paintBlitsTheLayerOverTheBackground()
{
    SpectrumPlot plot(PlotGeometry(190, 240));
    plot.plot(samplesWith({{30, 0x7F}}));

    const QColor background(240, 240, 240);
    // The window is opaque, unlike the client used elsewhere, so the layer's transparent parts
    // must let its colour through.
    QImage window(RoomyClient, QImage::Format_RGB32);
    window.fill(background);
    {
        QPainter painter(&window);
        plot.paint(painter);
    }
    QCOMPARE(window.pixel(traceX(30), 69), Green);
    QCOMPARE(window.pixel(40, 190), Grey);
    // This pixel lies outside the layer; the next one, (60, 195), lies inside it but between grid
    // lines.
    QCOMPARE(window.pixel(10, 10), background.rgb());
    QCOMPARE(window.pixel(60, 195), background.rgb());
}

void TestSpectrumPlot::layerCoversThePlotAreaOnly_data()
{
    QTest::addColumn<int>("gridTop");
    QTest::addColumn<int>("zeroLevel");
    QTest::addColumn<QRect>("area");
    // x 40 to 1064; from the higher of grid top and highest trace point to
    // the lower of grid bottom and lowest trace point.
    QTest::newRow("console") << 320 << 350 << QRect(QPoint(40, 179), QPoint(1064, 522));
    // The highest trace point is 240 - 171 = 69 and the lowest 240 + 171 = 411, both beyond the
    // grid's 190 to 392.
    QTest::newRow("monitor") << 190 << 240 << QRect(QPoint(40, 69), QPoint(1064, 411));
}

void TestSpectrumPlot::layerCoversThePlotAreaOnly()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    QFETCH(QRect, area);
    // Nothing has been plotted: area, layer size and origin follow from the geometry alone.
    const SpectrumPlot plot(PlotGeometry(gridTop, zeroLevel));
    QCOMPARE(plot.area(), area);
    // One pixel to spare on every side, whatever the window's size.
    QCOMPARE(plot.layer().size(), area.size() + QSize(2, 2));
    // On the console an area of 1025 x 344 at (40, 179) gives a layer of 1027 x 346 at (39, 178).
    QCOMPARE(plot.layerOrigin(), area.topLeft() - QPoint(1, 1));
}

void TestSpectrumPlot::plotTellsWhatChanged()
{
    SpectrumPlot plot(PlotGeometry(320, 350));
    const QRect grid(QPoint(40, 320), QPoint(1064, 522));
    // The first plot: the grid and a flat trace within it.
    QRegion changed = plot.plot(SampleArray{});
    QVERIFY(changed.contains(grid));
    QVERIFY(changed.boundingRect().top() >= 319);

    // A peak above the grid: the new drawing reaches up to it. The grid
    // stays as it was, and most of it is not repainted.
    changed = plot.plot(samplesWith({{30, 0x7F}}));
    QVERIFY(changed.contains(QPoint(traceX(30), 179)));
    QVERIFY(!changed.contains(QPoint(600, 330)));

    // Flat again: the old peak is among what changed, and is gone.
    changed = plot.plot(SampleArray{});
    QVERIFY(changed.contains(QPoint(traceX(30), 179)));
    QCOMPARE(clientView(plot).pixel(traceX(30), 179), Transparent);
    QVERIFY(QRect(plot.layerOrigin(), plot.layer().size()).contains(changed.boundingRect()));

    // Flat after flat: nothing above the grid.
    changed = plot.plot(SampleArray{});
    QVERIFY(changed.boundingRect().top() >= 319);
}

void TestSpectrumPlot::plotsInTurnMatchAFreshDrawing_data()
{
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0})
        QTest::newRow(qPrintable(QStringLiteral("ratio %1").arg(ratio))) << ratio;
}

// Plots one after another, with peaks that come and go and overlays and
// their legend switched on and off: each layer is the one a fresh plot
// draws, and a screen that repaints only what each plot says changed shows
// it too.
void TestSpectrumPlot::plotsInTurnMatchAFreshDrawing()
{
    QFETCH(qreal, ratio);
    using plot::OverlayTrace;
    using plot::PlotOverlays;
    const PlotGeometry geometry(320, 350);
    const auto traceOf = [](int step) {
        SampleArray samples{};
        for (std::size_t k = 0; k < samples.size(); ++k)
            samples[k] = std::uint8_t(0x90 + (k * 7 + std::size_t(step) * 13) % 11);
        if (step % 2 == 0)
            samples[std::size_t(40 + step * 37)] = std::uint8_t(0x10 + step);
        if (step == 3)
            samples[500] = 0x7F;
        return samples;
    };
    // The overlays run along the noise, clear of the legend at the grid's
    // top, but for a peak of the maximum.
    const auto overlaysOf = [&](int step) {
        PlotOverlays overlays;
        overlays.legendFont.setPixelSize(11);
        capture::TraceValues values = capture::traceValues(traceOf(step));
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] -= double(3 + (k * 5 + std::size_t(step)) % 4);
        values[std::size_t(100 + step * 50)] -= 90;
        if (step % 3 != 2)
            overlays.over.push_back({PlotOverlays::MaximumColour, QStringLiteral("Максимум"), "max", values, 0});
        if (step % 2 == 1) {
            for (double &value : values)
                value = std::round(value + 6);
            overlays.under.push_back({PlotOverlays::ReferenceColour, QStringLiteral("Эталон"), "ref", values, 0});
        }
        return overlays;
    };

    SpectrumPlot plot(geometry, ratio);
    const QColor background(240, 240, 240);
    QImage screen(RoomyClient * ratio, QImage::Format_RGB32);
    screen.setDevicePixelRatio(ratio);
    screen.fill(background);
    const auto paintOnto = [&](QImage &image, const QRegion &region) {
        QPainter painter(&image);
        painter.setClipRegion(region);
        painter.fillRect(QRect(QPoint(), RoomyClient), background);
        plot.paint(painter);
    };
    for (int step = 0; step < 8; ++step) {
        plot.setOverlays(overlaysOf(step));
        paintOnto(screen, plot.plot(traceOf(step)));
        SpectrumPlot fresh(geometry, ratio);
        fresh.setOverlays(overlaysOf(step));
        fresh.plot(traceOf(step));
        QVERIFY2(plot.layer() == fresh.layer(), qPrintable(QStringLiteral("layer after plot %1").arg(step + 1)));
        QImage whole(screen.size(), screen.format());
        whole.setDevicePixelRatio(ratio);
        whole.fill(background);
        paintOnto(whole, QRect(QPoint(), RoomyClient));
        QVERIFY2(screen == whole, qPrintable(QStringLiteral("screen after plot %1").arg(step + 1)));
    }
    // The overlays off again, by a refresh.
    plot.setOverlays({});
    paintOnto(screen, plot.refresh());
    SpectrumPlot fresh(geometry, ratio);
    fresh.plot(traceOf(7));
    QVERIFY(plot.layer() == fresh.layer());
}

void TestSpectrumPlot::smallClientClipsSilently()
{
    // The console's designed client width: the right end of the grid falls outside.
    SpectrumPlot plot(PlotGeometry(320, 350));
    // The 80h at sample 40 reaches down to y 521, past the client's height of 450, so the bottom
    // edge clips as well.
    plot.plot(samplesWith({{1, 0x7F}, {40, 0x80}}));
    const QImage client = clientView(plot, QSize(1059, 450));
    // 1058 is the client's last column. The grid would go on to 1064 and the trace to 1060, so
    // both must run right up to the edge.
    QCOMPARE(client.pixel(1058, 320), Grey);
    QCOMPARE(client.pixel(1058, 350), Green);
    QCOMPARE(client.pixel(40, 179), Green);
}

static void addRatios()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("penWidth");
    QTest::newRow("1.25") << 1.25 << 1;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2") << 2.0 << 2;
    QTest::newRow("3") << 3.0 << 3;
}

void TestSpectrumPlot::gridAtDeviceRatios_data()
{
    addRatios();
}

void TestSpectrumPlot::gridAtDeviceRatios()
{
    QFETCH(qreal, ratio);
    QFETCH(int, penWidth);
    const int gridTop = 190;
    SampleArray samples;
    // 7Fh everywhere puts the trace at y 240 - 171 = 69, so it doesn't interrupt any grey run.
    samples.fill(0x7F); // the trace runs above the grid
    SpectrumPlot plot(PlotGeometry(gridTop, 240), ratio);
    plot.plot(samples);
    const QImage client = clientView(plot, RoomyClient, ratio);
    // Positions are scaled from design coordinates and rounded once: 203 at 1.25 is 253.75, so
    // device row 254.
    const auto device = [ratio](int design) { return qRound(design * ratio); };

    // Down a column between the first two vertical lines: 16 lines, one width each.
    const auto rows = runsOf(Grey, client, QPoint(device(60), 0), QPoint(0, 1), client.height());
    // Comparing the counts first ends the test on a mismatch, which keeps the index below within
    // both lists.
    QCOMPARE(rows.size(), HorizontalOffsets.size());
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].second, penWidth);
        // The pen is centred on the scaled position. At ratio 3 the line at 203 is centred on row
        // 609 and covers 608 to 610; at ratio 1.5 it is 304.5, rounded to 305, and covers 304 and
        // 305.
        QCOMPARE(rows[i].first, device(gridTop + HorizontalOffsets[i]) - penWidth / 2);
    }
    // Along a row between the first two horizontal lines: 25 lines.
    const auto columns = runsOf(Grey, client, QPoint(0, device(gridTop + 6)), QPoint(1, 0), client.width());
    QCOMPARE(columns.size(), VerticalOffsets.size());
    for (int j = 0; j < columns.size(); ++j) {
        QCOMPARE(columns[j].second, penWidth);
        QCOMPARE(columns[j].first, device(40 + VerticalOffsets[j]) - penWidth / 2);
    }
}

void TestSpectrumPlot::traceAtDeviceRatios_data()
{
    addRatios();
}

void TestSpectrumPlot::traceAtDeviceRatios()
{
    QFETCH(qreal, ratio);
    QFETCH(int, penWidth);
    const int zeroLevel = 350;
    // Flat at +10 (0Ah: 13 above the zero level), one steep drop at sample 100.
    SampleArray samples;
    samples.fill(0x0A);
    samples[100] = 0x80;
    SpectrumPlot plot(PlotGeometry(320, zeroLevel), ratio);
    plot.plot(samples);
    QCOMPARE(plot.layer().devicePixelRatio(), ratio);
    const QImage client = clientView(plot, RoomyClient, ratio);
    const auto device = [ratio](int design) { return qRound(design * ratio); };

    // A level stretch: the pen's width in device pixels at the scaled height,
    // above the grid line it crosses.
    for (int k : {10, 50, 300}) {
        // The scan covers design rows 200 to 350, enough to hold the trace at 337. The three
        // columns lie away from the vertical grid lines and from the drop at sample 100.
        const auto rows = runsOf(Green, client, QPoint(device(traceX(k)), device(200)), QPoint(0, 1), device(150));
        QCOMPARE(rows.size(), 1);
        // Run starts are image coordinates, not distances from where the scan began. At ratio 3
        // the run starts at 3 * 337 - 1 = 1010 and is 3 long.
        QCOMPARE(rows[0], std::make_pair(device(zeroLevel - 13) - penWidth / 2, penWidth));
    }
    // The drop to 80h reaches its point 171 below the zero level.
    QCOMPARE(client.pixel(device(traceX(100)), device(zeroLevel + 171)), Green);
    // Only the two colours: no blending at any ratio.
    for (int y = 0; y < client.height(); y += 3) {
        for (int x = 0; x < client.width(); x += 2) {
            const QRgb pixel = client.pixel(x, y);
            if (pixel != Transparent && pixel != Grey && pixel != Green)
                QFAIL(qPrintable(QStringLiteral("blended colour at %1, %2").arg(x).arg(y)));
        }
    }
}

void TestSpectrumPlot::ratioChangeRedrawsThePlot()
{
    SpectrumPlot plot(PlotGeometry(320, 350));
    plot.plot(samplesWith({{30, 0x7F}}));
    // No new plot() call follows: the object has to redraw the last samples itself at the new
    // ratio.
    plot.setDevicePixelRatio(2);
    // The console area is 1025 x 344 in design pixels. The spare pixel on each side is a design
    // pixel too, so it takes two device pixels a side, four in each direction.
    QCOMPARE(plot.layer().size(), QSize(2 * 1025 + 4, 2 * 344 + 4));
    const QImage client = clientView(plot, RoomyClient, 2);
    QCOMPARE(client.pixel(2 * traceX(30), 2 * 179), Green);
    QCOMPARE(client.pixel(2 * 40, 2 * 320), Grey);
}

// Paints into images, yet runs with a full GUI application object, unlike the geometry test.
QTEST_MAIN(TestSpectrumPlot)
#include "tst_spectrumplot.moc"
