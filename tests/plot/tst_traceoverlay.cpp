// Traces over the plot: the reference under the live trace, held traces over
// it, a legend in the grid's corner, nothing left behind once they go; and
// the readout's sample and numbers at a given mouse position.
#include "plot/PlotLegend.h"
#include "plot/PlotReadout.h"
#include "plot/SpectrumPlot.h"
#include "tests/support/PixelCounts.h"

#include <QPainter>
#include <QTest>

using capture::SampleArray;
using capture::TraceValues;
using plot::OverlayTrace;
using plot::PlotGeometry;
using plot::PlotOverlays;
using plot::PlotReadout;
using plot::SpectrumPlot;

namespace {

const PlotGeometry Geometry(320, 350);

SampleArray flatSamples(std::uint8_t sample)
{
    SampleArray samples{};
    samples.fill(sample);
    return samples;
}

TraceValues flatValues(double value)
{
    TraceValues values{};
    values.fill(value);
    return values;
}

// The layer pixel where client point `point` lies.
QRgb pixelAt(const SpectrumPlot &plot, QPoint point)
{
    const QPoint device =
        QPoint(qRound(point.x() * plot.devicePixelRatio()), qRound(point.y() * plot.devicePixelRatio()));
    return plot.layer().pixel(device - plot.layerOrigin());
}

} // namespace

class TraceOverlayTest : public QObject {
    Q_OBJECT

private slots:
    void overlaysLieUnderAndOver_data();
    void overlaysLieUnderAndOver();
    void overlaysLeaveNothingBehind();
    void legendFromItsImageIsTheLegendDrawnInPlace_data();
    void legendFromItsImageIsTheLegendDrawnInPlace();
    void sampleAtMousePosition_data();
    void sampleAtMousePosition();
    void readoutSpeaksTheAxissNumbers_data();
    void readoutSpeaksTheAxissNumbers();
    void readoutNumbers();
};

void TraceOverlayTest::overlaysLieUnderAndOver_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("ratio 1") << qreal(1);
    QTest::newRow("ratio 2") << qreal(2);
}

void TraceOverlayTest::overlaysLieUnderAndOver()
{
    QFETCH(qreal, ratio);
    // The live trace at value -10; a reference on it and one apart, a
    // maximum on it and one apart.
    const SampleArray live = flatSamples(0x0A);
    SpectrumPlot plot(Geometry, ratio);
    PlotOverlays overlays;
    overlays.under.push_back({PlotOverlays::ReferenceColour, "on the trace", "a", flatValues(-10), 0});
    overlays.under.push_back({PlotOverlays::ReferenceColour, "below", "b", flatValues(60), 0});
    overlays.over.push_back({PlotOverlays::MaximumColour, "max", "c", flatValues(-10), 0});
    overlays.over.push_back({PlotOverlays::MinimumColour, "apart", "d", flatValues(-60), 0});
    plot.setOverlays(overlays);
    plot.plot(live);

    const int x = PlotReadout::xOf(200);
    const auto yOf = [](double value) { return Geometry.zeroLevel() + qRound(value * plot::PlotScale); };
    // Over the live trace the maximum shows; the reference under it does not.
    QCOMPARE(pixelAt(plot, QPoint(x, yOf(-10))), PlotOverlays::MaximumColour);
    QCOMPARE(pixelAt(plot, QPoint(x, yOf(60))), PlotOverlays::ReferenceColour);
    QCOMPARE(pixelAt(plot, QPoint(x, yOf(-60))), PlotOverlays::MinimumColour);

    // Without the maximum, the live trace lies over the reference.
    overlays.over.erase(overlays.over.begin());
    plot.setOverlays(overlays);
    plot.refresh();
    QCOMPARE(pixelAt(plot, QPoint(x, yOf(-10))), SpectrumPlot::TraceColour);

    // The legend's swatches, one of each colour named, in the top left
    // corner: above every trace of this plot.
    const QPoint corner(qRound(PlotGeometry::GridLeft * ratio), qRound(Geometry.gridTop() * ratio));
    const QRect cornerArea(corner - plot.layerOrigin(), QSize(qRound(120 * ratio), qRound(60 * ratio)));
    const QImage legend = plot.layer().copy(cornerArea);
    QVERIFY(pixelsOf(legend, PlotOverlays::ReferenceColour) > 0);
    QVERIFY(pixelsOf(legend, PlotOverlays::MinimumColour) > 0);
    QVERIFY(pixelsOf(legend, PlotOverlays::MaximumColour) == 0);
    // All of it where the monitor's client area, 1041 pixels wide, shows it.
    const int monitorClientWidth = 1041;
    const QRect beyond(QPoint(qRound(monitorClientWidth * ratio), corner.y()) - plot.layerOrigin(),
                       QSize(plot.layer().width(), qRound(60 * ratio)));
    QCOMPARE(pixelsOf(plot.layer().copy(beyond), QColor(Qt::black).rgb()), 0);
}

void TraceOverlayTest::overlaysLeaveNothingBehind()
{
    const SampleArray live = flatSamples(0x85);
    SpectrumPlot bare(Geometry, 1.5);
    bare.plot(live);

    SpectrumPlot plot(Geometry, 1.5);
    PlotOverlays overlays;
    overlays.under.push_back({PlotOverlays::ReferenceColour, "Эталон", "reference", flatValues(100), 0});
    overlays.over.push_back({PlotOverlays::MeanColour, "Среднее (4 кадра)", "mean4", flatValues(-126.5), 2});
    plot.setOverlays(overlays);
    plot.plot(flatSamples(0x10));
    QVERIFY(plot.layer() != bare.layer());

    plot.setOverlays({});
    plot.plot(live);
    QCOMPARE(plot.layer(), bare.layer());
}

void TraceOverlayTest::legendFromItsImageIsTheLegendDrawnInPlace_data()
{
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : {1.0, 1.5, 2.0})
        QTest::newRow(qPrintable(QStringLiteral("ratio %1").arg(ratio))) << ratio;
}

// Over grid lines, a trace and transparent pixels, and again once the
// names have changed.
void TraceOverlayTest::legendFromItsImageIsTheLegendDrawnInPlace()
{
    QFETCH(qreal, ratio);
    QImage under(QSize(400, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
    under.fill(Qt::transparent);
    {
        QPainter painter(&under);
        for (int y = 0; y < under.height(); y += 7)
            painter.fillRect(QRect(0, y, under.width(), 1), QColor::fromRgb(SpectrumPlot::GridColour));
        painter.setPen(QPen(QColor::fromRgb(SpectrumPlot::TraceColour), 2));
        painter.drawLine(0, 0, under.width(), under.height());
    }
    const plot::LayerMapping toLayer = [&](QPoint point) {
        return QPoint(qRound((point.x() - PlotGeometry::GridLeft + 10) * ratio),
                      qRound((point.y() - Geometry.gridTop() + 10) * ratio));
    };
    QFont font;
    font.setPixelSize(11);
    std::vector<OverlayTrace> traces{{PlotOverlays::MaximumColour, QStringLiteral("Максимум"), "max", {}, 0},
                                     {PlotOverlays::MeanColour, QStringLiteral("Среднее (8 кадров)"), "mean", {}, 0}};
    plot::PlotLegend legend;
    for (int round = 0; round < 3; ++round) {
        if (round == 2)
            traces[1].name = QStringLiteral("Среднее (32 кадра)");
        QImage inPlace = under.copy();
        QImage fromImage = under.copy();
        QPainter painter(&inPlace);
        const QRect drawn = plot::drawLegend(painter, Geometry, traces, font, toLayer, ratio);
        painter.end();
        QCOMPARE(legend.draw(fromImage, Geometry, traces, font, toLayer, ratio), drawn);
        QVERIFY2(fromImage == inPlace, qPrintable(QStringLiteral("round %1").arg(round + 1)));
    }
}

void TraceOverlayTest::sampleAtMousePosition_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("sample"); // 0: no readout
    QTest::newRow("left of the grid") << 39 << 0;
    QTest::newRow("grid's left edge") << 40 << 1;
    QTest::newRow("on sample 1") << 42 << 1;
    QTest::newRow("halfway to 2") << 43 << 2;
    QTest::newRow("on sample 2") << 44 << 2;
    QTest::newRow("on sample 255") << 550 << 255;
    QTest::newRow("just left of 256") << 551 << 256;
    QTest::newRow("on sample 510") << 1060 << 510;
    QTest::newRow("past the last sample") << 1063 << 510;
    QTest::newRow("grid's right edge") << 1064 << 510;
    QTest::newRow("right of the grid") << 1065 << 0;
}

void TraceOverlayTest::sampleAtMousePosition()
{
    QFETCH(int, x);
    QFETCH(int, sample);
    QCOMPARE(PlotReadout::sampleAt(x), sample);
}

void TraceOverlayTest::readoutSpeaksTheAxissNumbers_data()
{
    QTest::addColumn<int>("gridTop");
    QTest::addColumn<int>("zeroLevel");
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("level");
    // Higher on the plot reads higher, as the window's axis labels read
    // there ("100" on the grid's top line, "0" ten lines lower): the
    // console's zero level reads 78, the monitor's, 20 pixels lower under
    // its grid's top, 63.
    const struct {
        const char *program;
        int gridTop;
        int zeroLevel;
    } programs[] = {{"console", 320, 350}, {"monitor", 190, 240}};
    const struct {
        int sample;
        int console;
    } samples[] = {{0x00, 78},  {0x01, 79},  {0x0A, 88},  {0x25, 115}, {0x7F, 205},
                   {0x80, -49}, {0x81, -48}, {0xA0, -17}, {0xFE, 77},  {0xFF, 78}};
    for (const auto &program : programs)
        for (const auto &row : samples) {
            const int level = row.console - (program.zeroLevel == 350 ? 0 : 15);
            QTest::addRow("%s, %02Xh", program.program, row.sample)
                << program.gridTop << program.zeroLevel << row.sample << QString::number(level);
        }
}

void TraceOverlayTest::readoutSpeaksTheAxissNumbers()
{
    QFETCH(int, gridTop);
    QFETCH(int, zeroLevel);
    QFETCH(int, sample);
    QFETCH(QString, level);
    const PlotGeometry geometry(gridTop, zeroLevel);
    SampleArray live{};
    live[256] = std::uint8_t(sample);
    QCOMPARE(PlotReadout::lines(256, live, {}, geometry.levelScale()),
             (QStringList{"12.000000 kHz", QStringLiteral("Текущий: ") + level}));
}

// The traces beside the live one read on the same scale, the mean with its
// decimals: the highest point held reads highest.
void TraceOverlayTest::readoutNumbers()
{
    SampleArray live{};
    live[1] = 0x0A;
    live[256] = 0x81;
    TraceValues mean{};
    mean[255] = -12.25;
    const std::vector<OverlayTrace> overlays{{PlotOverlays::MaximumColour, "Максимум", "maximum", flatValues(-20), 0},
                                             {PlotOverlays::MinimumColour, "Минимум", "minimum", flatValues(127), 0},
                                             {PlotOverlays::MeanColour, "Среднее (8 кадров)", "mean8", mean, 2}};
    const capture::LevelScale console = Geometry.levelScale();
    QCOMPARE(PlotReadout::lines(1, live, {}, console), (QStringList{"0.046875 kHz", "Текущий: 88"}));
    QCOMPARE(
        PlotReadout::lines(256, live, overlays, console),
        (QStringList{"12.000000 kHz", "Текущий: -48", "Максимум: 98", "Минимум: -49", "Среднее (8 кадров): 90.25"}));
}

QTEST_MAIN(TraceOverlayTest)
#include "tst_traceoverlay.moc"
