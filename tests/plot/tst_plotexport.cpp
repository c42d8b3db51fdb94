// The plot's export from a known set of samples: the CSV line by line, the
// image pixel by pixel.
#include "plot/PlotExport.h"

#include <QBuffer>
#include <QTest>

using spectrum::PlotGeometry;
using spectrum::SampleArray;
using spectrum::SpectrumPlot;

class PlotExportTest : public QObject {
    Q_OBJECT

private slots:
    void csvHasEverySampleAsPlotted();
    void imageIsThePlotOverTheBackground();
    void imageSurvivesPngEncoding();

private:
    static SpectrumPlot knownPlot();
};

namespace {
const PlotGeometry Geometry(60, 240);
const QColor Background(0xF0, 0xF0, 0xF0);
} // namespace

// Sample k holds the low byte of k, so sample 510 (0x1FE) is 254. Samples 1 to 4 are then
// overwritten with the lowest and highest values and the two around the middle.
SpectrumPlot PlotExportTest::knownPlot()
{
    SampleArray samples{};
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k)
        samples[std::size_t(k)] = std::uint8_t(k);
    samples[1] = 0x00;
    samples[2] = 0x7F;
    samples[3] = 0x80;
    samples[4] = 0xFF;
    SpectrumPlot plot(Geometry);
    plot.plot(samples);
    return plot;
}

void PlotExportTest::csvHasEverySampleAsPlotted()
{
    const QList<QByteArray> lines = spectrum::plotCsv(knownPlot()).split('\n');
    // The two extra entries are the header and the empty piece that split() gives after the final
    // newline.
    QCOMPARE(lines.size(), PlotGeometry::TraceSampleCount + 2);
    QCOMPARE(lines[0], QByteArray("index,value,level"));
    // With the header at index 0, sample k is found at lines[k]. The level jumps from 171 to -171
    // between the values 127 and 128, and is 0 at both 0 and 255.
    QCOMPARE(lines[1], QByteArray("1,0,0"));
    QCOMPARE(lines[2], QByteArray("2,127,171"));
    QCOMPARE(lines[3], QByteArray("3,128,-171"));
    QCOMPARE(lines[4], QByteArray("4,255,0"));
    QCOMPARE(lines[510], QByteArray("510,254,-1"));
    QCOMPARE(lines.last(), QByteArray());
}

void PlotExportTest::imageIsThePlotOverTheBackground()
{
    const SpectrumPlot plot = knownPlot();
    const QImage image = spectrum::plotImage(plot, Background);
    QCOMPARE(image.size(), plot.layer().size());
    QVERIFY(image.size().width() > PlotGeometry::GridWidth);

    // Geometry gives points in the window's coordinates; subtracting the layer's origin turns them
    // into pixels of the image.
    const auto at = [&](QPoint clientPoint) { return image.pixel(clientPoint - plot.layerOrigin()); };
    QCOMPARE(at(Geometry.tracePoint(2, plot.samples())), SpectrumPlot::TraceColour);
    QCOMPARE(at(Geometry.tracePoint(3, plot.samples())), SpectrumPlot::TraceColour);
    QCOMPARE(at(Geometry.horizontalLine(0).p1()), SpectrumPlot::GridColour);
    QCOMPARE(at(Geometry.verticalLine(24).p2()), SpectrumPlot::GridColour);
    // One pixel right of and below the grid's corner, beside the lines, so the background has to
    // show through.
    QCOMPARE(at(QPoint(PlotGeometry::GridLeft + 1, Geometry.gridTop() + 1)), Background.rgb());
}

void PlotExportTest::imageSurvivesPngEncoding()
{
    const QImage image = spectrum::plotImage(knownPlot(), Background);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(png, "PNG"));
    // The ratio and the pixel format are aligned with the source first, since the decoder may
    // choose another format and only the pixels are of interest.
    decoded.setDevicePixelRatio(image.devicePixelRatio());
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);
}

QTEST_MAIN(PlotExportTest)
#include "tst_plotexport.moc"
