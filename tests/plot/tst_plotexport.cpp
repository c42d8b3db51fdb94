// The plot's export from a known set of samples: the CSV row by row, the
// picture pixel by pixel (axis texts, caption, trace over the texts, no
// empty band), the default names and the caption line.
#include "capture/SampleTable.h"
#include "plot/PlotExport.h"
#include "plot/PlotPicture.h"
#include "tests/support/PixelCounts.h"

#include <QBuffer>
#include <QTest>

#include <cmath>

using capture::SampleArray;
using plot::AxisText;
using plot::PlotGeometry;
using plot::PlotPicture;
using plot::SpectrumPlot;

namespace {

// The monitor's plot: grid from y 190 to 392, zero level at 240.
const PlotGeometry Geometry(190, 240);
// render() gets this same colour as its background, and longestEmptyBand() compares against it
// exactly, so a row counts as empty only if nothing at all is drawn on it.
const QColor Background(0xF0, 0xF0, 0xF0);
const QColor TextColour(Qt::black);

// Below zero by 158 pixels: the trace runs through the label "5".
constexpr std::uint8_t ThroughTheLabel = 0x8A;
// 240 is Geometry's zero level and must follow it. Byte 8Ah is 138, value 255 - 138 = 117. Row 398
// lies inside the label "5", which covers rows 392 to 404.
constexpr int ThroughTheLabelY = 240 + 158;
// The trace advances two pixels a sample, so samples 104 to 112 span 2 * 8 + 1 = 17 pixels, as
// wide as the label's rectangle.
constexpr int FirstSampleThroughTheLabel = 104;
constexpr int LastSampleThroughTheLabel = 112;

QList<AxisText> monitorAxisTexts()
{
    QList<AxisText> texts;
    // Written out because the steps between the rows are uneven, from 12 to 14 pixels. Entry i
    // belongs to the value 100 - 10 * i.
    const int ys[] = {183, 197, 211, 225, 239, 253, 265, 278, 291, 303, 317};
    for (int i = 0; i <= 10; ++i) {
        const int value = 100 - 10 * i;
        // Three digits, one digit or two. The left edge is taken back from x 29, so the numbers
        // line up on the right: "100" starts at 10, "0" at 22, and both end at 28.
        const int width = value == 100 ? 19 : value == 0 ? 7 : 13;
        texts << AxisText{QString::number(value), QRect(29 - width, ys[i], width, 13)};
    }
    // These labels start at the grid's lowest row, within reach of a trace that goes below the
    // grid.
    texts << AxisText{QStringLiteral("5"), QRect(248, 392, 17, 13)}
          << AxisText{QStringLiteral("10"), QRect(456, 392, 17, 13)}
          << AxisText{QStringLiteral("15"), QRect(672, 392, 17, 13)}
          << AxisText{QStringLiteral("20"), QRect(888, 392, 17, 13)}
          << AxisText{QStringLiteral("kHz"), QRect(1016, 392, 19, 13)};
    return texts;
}

QFont axisFont()
{
    // The size is in pixels, not points, so the texts do not grow with the screen's resolution and
    // still suit the fixed rectangles above.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

// Index 0 stays zero, since the plotted samples start at 1. The cast wraps past 255, so sample 510
// holds 510 - 256 = 254. The first four are then replaced by the ends of both halves of the byte
// range, where the sign of the value changes.
SampleArray knownSamples()
{
    SampleArray samples{};
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k)
        samples[std::size_t(k)] = std::uint8_t(k);
    samples[1] = 0x00;
    samples[2] = 0x7F;
    samples[3] = 0x80;
    samples[4] = 0xFF;
    return samples;
}

SampleArray samplesThroughTheLabel()
{
    // The other samples stay 0 and lie on the zero level, so only the chosen stretch comes down to
    // the label.
    SampleArray samples{};
    for (int k = FirstSampleThroughTheLabel; k <= LastSampleThroughTheLabel; ++k)
        samples[std::size_t(k)] = ThroughTheLabel;
    return samples;
}

// A rectangle of the picture's design pixels in its device pixels.
QRect inDevicePixels(const QRect &rect, qreal ratio)
{
    // QRect's right and bottom are inclusive, so the edge after them is scaled and one taken off
    // again: at ratio 2, columns 10 to 12 become 20 to 25. Scaling edges rather than sizes keeps
    // adjoining rectangles adjoining at uneven ratios.
    return QRect(QPoint(qRound(rect.left() * ratio), qRound(rect.top() * ratio)),
                 QPoint(qRound((rect.right() + 1) * ratio) - 1, qRound((rect.bottom() + 1) * ratio) - 1));
}

// The longest run of rows (or columns) that hold the background only.
int longestEmptyBand(const QImage &image, Qt::Orientation orientation)
{
    // A horizontal band is made of rows, so the lines to walk are the image's height; for a
    // vertical band both roles swap.
    const int lines = orientation == Qt::Horizontal ? image.height() : image.width();
    const int length = orientation == Qt::Horizontal ? image.width() : image.height();
    int longest = 0;
    int run = 0;
    for (int line = 0; line < lines; ++line) {
        bool empty = true;
        // Stops at the first pixel that differs, which is enough to make the line not empty.
        for (int i = 0; i < length && empty; ++i) {
            const QRgb pixel = orientation == Qt::Horizontal ? image.pixel(i, line) : image.pixel(line, i);
            empty = pixel == Background.rgb();
        }
        run = empty ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

// Lets a whole SampleArray be a column of a test table, as pictureHasNoEmptyBand_data() uses it.
Q_DECLARE_METATYPE(SampleArray)

class PlotExportTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two must be renamed together.
    void csvHasTheCaptureColumnsForEveryPlottedSample_data();
    void csvHasTheCaptureColumnsForEveryPlottedSample();
    void csvValueIsWhatThePlotsHeightUses();
    void csvLevelIsTheSameWhicheverWindowWroteIt();
    void defaultNamesAndCaption_data();
    void defaultNamesAndCaption();
    void pictureShowsTheAxisTextsUnderTheTrace_data();
    void pictureShowsTheAxisTextsUnderTheTrace();
    void captionIsDrawnInItsBandOnly();
    void pictureHasNoEmptyBand_data();
    void pictureHasNoEmptyBand();
    void pictureShowsEveryTraceWhole_data();
    void pictureShowsEveryTraceWhole();
    void pictureSurvivesPngEncoding();
};

void PlotExportTest::csvHasTheCaptureColumnsForEveryPlottedSample_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("header") << 0 << QByteArray("frame,index,kHz,byte,value,jumperByte,buttonByte,level");
    // Bytes 00h to 7Fh give the value -byte, 80h to FFh give 255 - byte, and the level is 78 -
    // value. 165 and 7 are the A5h and 07h that the test passes in.
    QTest::newRow("00h") << 1 << QByteArray("1,1,0.046875,0,0,165,7,78");
    // The two extremes are neighbours in the byte range: 7Fh gives -127 and level 78 + 127 = 205,
    // 80h gives 127 and level 78 - 127 = -49.
    QTest::newRow("7Fh") << 2 << QByteArray("1,2,0.093750,127,-127,165,7,205");
    QTest::newRow("80h") << 3 << QByteArray("1,3,0.140625,128,127,165,7,-49");
    QTest::newRow("FFh") << 4 << QByteArray("1,4,0.187500,255,0,165,7,78");
    // Sample 510 wrapped to 254, so its value is 255 - 254 = 1. Its frequency is 510 * 24 / 512 =
    // 23.90625 kHz.
    QTest::newRow("last") << 510 << QByteArray("1,510,23.906250,254,1,165,7,77");
    // The empty piece that split() leaves after the last newline; it shows that the final row is
    // terminated.
    QTest::newRow("end") << 511 << QByteArray();
}

void PlotExportTest::csvHasTheCaptureColumnsForEveryPlottedSample()
{
    QFETCH(int, line);
    QFETCH(QByteArray, expected);
    SpectrumPlot plot(Geometry);
    plot.plot(knownSamples());
    const QByteArray csv = plot::plotSamplesCsv(plot, 0xA5, 0x07);
    const QList<QByteArray> lines = csv.split('\n');
    // One line for the header and one empty piece after the last newline, besides the samples.
    QCOMPARE(lines.size(), PlotGeometry::TraceSampleCount + 2);
    QVERIFY(!csv.contains('#') && !csv.contains('\r'));
    QCOMPARE(lines[line], expected);
    // The same columns as the command line's capture.
    QCOMPARE(lines[0] + '\n', capture::SampleTable::headerLine());
}

void PlotExportTest::csvValueIsWhatThePlotsHeightUses()
{
    SpectrumPlot plot(Geometry);
    plot.plot(knownSamples());
    const QList<QByteArray> lines = plot::plotSamplesCsv(plot, 0, 0).split('\n');
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        const QList<QByteArray> columns = lines[k].split(',');
        QCOMPARE(columns[1].toInt(), k);
        const double kilohertz = columns[2].toDouble();
        // The axis: 24 kHz over the grid's 1024 pixels.
        QCOMPARE(qRound(PlotGeometry::GridLeft + kilohertz * PlotGeometry::GridWidth / 24),
                 Geometry.tracePoint(k, plot.samples()).x());
        // A positive value lies below the zero level, because y grows downwards. The product is
        // rounded to whole pixels, so the value 127 comes out 171 pixels from the zero level.
        const int value = columns[4].toInt();
        QCOMPARE(Geometry.tracePoint(k, plot.samples()).y() - Geometry.zeroLevel(),
                 int(std::lround(value * plot::PlotScale)));
    }
}

// The console's axis reads the level; the monitor's plot, which stands 20
// pixels lower under its grid's top, writes the same numbers.
void PlotExportTest::csvLevelIsTheSameWhicheverWindowWroteIt()
{
    // The zero level is 30 pixels under the grid's top here and 50 in Geometry. A level computed
    // from a pixel position within the grid would therefore differ between the two files.
    const PlotGeometry console(320, 350);
    SpectrumPlot consolePlot(console);
    consolePlot.plot(knownSamples());
    SpectrumPlot monitorPlot(Geometry);
    monitorPlot.plot(knownSamples());
    const QByteArray csv = plot::plotSamplesCsv(consolePlot, 0, 0);
    QCOMPARE(plot::plotSamplesCsv(monitorPlot, 0, 0), csv);

    const QList<QByteArray> lines = csv.split('\n');
    QCOMPARE(lines[0].split(',').last(), QByteArray("level"));
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        const QList<QByteArray> columns = lines[k].split(',');
        const int level = columns.last().toInt();
        // Checked twice: against the scale applied to the raw byte, and against the value column
        // of the same row, so the two columns cannot drift apart.
        QCOMPARE(level, console.levelScale().level(consolePlot.samples()[std::size_t(k)]));
        QCOMPARE(level, 78 - columns[4].toInt());
    }
}

void PlotExportTest::defaultNamesAndCaption_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("caption");
    // An empty model drops its separator as well, leaving no doubled dot.
    QTest::newRow("monitor") << QString() << QStringLiteral("km40-monitor · COM3 · 06.02.2026 07:05:09");
    QTest::newRow("console, model known")
        << QStringLiteral("KM40B") << QStringLiteral("km40-monitor · COM3 · KM40B · 06.02.2026 07:05:09");
}

void PlotExportTest::defaultNamesAndCaption()
{
    QFETCH(QString, model);
    QFETCH(QString, caption);
    // Day, month, hour, minute and second all have one digit, so a missing leading zero would show
    // in the name and in the caption.
    const QDateTime time(QDate(2026, 2, 6), QTime(7, 5, 9));
    QCOMPARE(plot::exportFileName(time, QStringLiteral("png")), QStringLiteral("km40-spectrum-20260206-070509.png"));
    QCOMPARE(plot::exportFileName(time, QStringLiteral("csv")), QStringLiteral("km40-spectrum-20260206-070509.csv"));
    QCOMPARE(plot::exportCaption(QStringLiteral("km40-monitor"), QStringLiteral("COM3"), model, time), caption);
}

void PlotExportTest::pictureShowsTheAxisTextsUnderTheTrace_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("scale 1") << qreal(1);
    QTest::newRow("scale 2") << qreal(2);
}

void PlotExportTest::pictureShowsTheAxisTextsUnderTheTrace()
{
    QFETCH(qreal, ratio);
    // The ratio is given to the plot alone; the picture has to take it over from there, as the
    // check on the rendered image shows.
    SpectrumPlot plot(Geometry, ratio);
    plot.plot(samplesThroughTheLabel());
    const QList<AxisText> texts = monitorAxisTexts();
    const PlotPicture picture(plot, texts, axisFont(), TextColour, Background);
    const QImage image = picture.render(QStringLiteral("km40-monitor · COM1"));
    QCOMPARE(image.devicePixelRatio(), ratio);

    for (const AxisText &text : texts) {
        // Two steps: toPicture() moves the label from the plot's coordinates to the picture's
        // design pixels, then the rectangle is scaled to device pixels, which image.pixel() counts
        // in.
        const QRect rect = inDevicePixels(QRect(picture.toPicture(text.rect.topLeft()), text.rect.size()), ratio);
        // Comes first because reading pixels outside the image gives no valid result.
        QVERIFY2(image.rect().contains(rect), qPrintable(text.text));
        QVERIFY2(textPixels(image, rect) >= 4, qPrintable(text.text));
    }

    // Where the trace crosses "5", the trace is what shows.
    const QPoint from =
        picture.toPicture(QPoint(PlotGeometry::GridLeft + 2 * FirstSampleThroughTheLabel, ThroughTheLabelY));
    const QPoint to =
        picture.toPicture(QPoint(PlotGeometry::GridLeft + 2 * LastSampleThroughTheLabel, ThroughTheLabelY));
    // Equal samples make the trace level here, so every column of this one row must have its
    // colour. At scale 2 the top left device pixel stands for the design pixel.
    for (int x = from.x(); x <= to.x(); ++x)
        QCOMPARE(image.pixel(inDevicePixels(QRect(x, from.y(), 1, 1), ratio).topLeft()), SpectrumPlot::TraceColour);

    // The grid and the trace are the layer's pixels, unscaled.
    const QPoint corner = picture.toPicture(Geometry.horizontalLine(0).p1());
    QCOMPARE(image.pixel(inDevicePixels(QRect(corner, QSize(1, 1)), ratio).topLeft()), SpectrumPlot::GridColour);
}

void PlotExportTest::captionIsDrawnInItsBandOnly()
{
    SpectrumPlot plot(Geometry);
    plot.plot(knownSamples());
    const PlotPicture picture(plot, monitorAxisTexts(), axisFont(), TextColour, Background);
    // The captions differ in length and in number of parts, so a picture that sized itself by its
    // caption would fail the size check.
    const QImage one = picture.render(QStringLiteral("km40-monitor · COM1 · 16.12.2026 17:45:01"));
    const QImage other = picture.render(QStringLiteral("km40-rxpanel · COM12 · KM40C · 01.01.2027 00:00:00"));
    QCOMPARE(one.size(), other.size());

    const QRect band = picture.captionRect();
    QVERIFY(band.bottom() < picture.toPicture(picture.contentRect().topLeft()).y());
    QVERIFY(textPixels(one, band) > 50);
    // Without a caption the band holds no text, so the pixels counted above come from the caption
    // and not from the plot.
    QVERIFY(textPixels(picture.render(QString()), band) == 0);
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (!band.contains(x, y))
                QCOMPARE(one.pixel(x, y), other.pixel(x, y));
}

void PlotExportTest::pictureHasNoEmptyBand_data()
{
    QTest::addColumn<SampleArray>("samples");
    // All zeros leave the space above the grid unused. A trace can rise 121 pixels over the grid's
    // top, and that would be the empty band if the crop did not follow the samples.
    SampleArray flat{};
    QTest::newRow("flat trace") << flat;
    QTest::newRow("full swing") << knownSamples();
}

void PlotExportTest::pictureHasNoEmptyBand()
{
    QFETCH(SampleArray, samples);
    SpectrumPlot plot(Geometry);
    plot.plot(samples);
    const PlotPicture picture(plot, monitorAxisTexts(), axisFont(), TextColour, Background);
    const QImage image = picture.render(QStringLiteral("km40-monitor · COM1 · 16.12.2026 17:45:01"));
    // Margins and the gaps between the axis texts and the grid only; the
    // trace's unused range above and below the grid is cut away.
    QVERIFY2(longestEmptyBand(image, Qt::Horizontal) <= 2 * PlotPicture::Margin,
             qPrintable(QString::number(longestEmptyBand(image, Qt::Horizontal))));
    QVERIFY2(longestEmptyBand(image, Qt::Vertical) <= 2 * PlotPicture::Margin,
             qPrintable(QString::number(longestEmptyBand(image, Qt::Vertical))));
}

void PlotExportTest::pictureShowsEveryTraceWhole_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("under"); // the overlay under the live trace, else over it
    QTest::newRow("maximum, scale 1") << qreal(1) << false;
    QTest::newRow("maximum, scale 2") << qreal(2) << false;
    QTest::newRow("reference, scale 1") << qreal(1) << true;
}

// The live trace within the grid, a held one far above it and below it:
// the picture crops to every trace, so each shows as on screen.
void PlotExportTest::pictureShowsEveryTraceWhole()
{
    QFETCH(qreal, ratio);
    QFETCH(bool, under);
    SampleArray live{};
    // Byte 05h has the value -5, the same as the held trace below, so the two coincide except at
    // the held trace's two excursions.
    live.fill(0x05);
    capture::TraceValues held{};
    // Held traces carry signed values, not sample bytes, so the sign is already the plot's:
    // negative is up.
    held.fill(-5);
    for (int i = 100; i < 110; ++i)
        held[std::size_t(i)] = -127; // 7Fh: 121 pixels above the grid's top
    for (int i = 300; i < 310; ++i)
        held[std::size_t(i)] = 127; // 80h: 19 pixels below its bottom
    const QRgb colour = under ? plot::PlotOverlays::ReferenceColour : plot::PlotOverlays::MaximumColour;
    plot::PlotOverlays overlays;
    (under ? overlays.under : overlays.over).push_back({colour, QStringLiteral("held"), "held", held, 0});
    overlays.legendFont = axisFont();

    SpectrumPlot plot(Geometry, ratio);
    plot.setOverlays(overlays);
    plot.plot(live);
    const PlotPicture picture(plot, monitorAxisTexts(), axisFont(), TextColour, Background);
    const QImage image = picture.render(QStringLiteral("km40-monitor · COM1"));

    // Equal counts in the layer and the picture mean that no pixel of the held trace was cropped,
    // covered or rescaled. The count must be above zero first, or a trace that was not drawn would
    // pass.
    const int inLayer = pixelsOf(plot.layer(), colour);
    QVERIFY(inLayer > 0);
    QCOMPARE(pixelsOf(image, colour), inLayer);
    // Sample 105 is in the middle of the upper excursion, samples 100 to 109. Row 240 - 171 = 69
    // is 121 pixels above the grid's top at 190.
    const QPoint peak = picture.toPicture(QPoint(PlotGeometry::GridLeft + 2 * 105, Geometry.zeroLevel() - 171));
    QCOMPARE(image.pixel(inDevicePixels(QRect(peak, QSize(1, 1)), ratio).topLeft()), colour);
}

void PlotExportTest::pictureSurvivesPngEncoding()
{
    SpectrumPlot plot(Geometry);
    plot.plot(knownSamples());
    const QImage image =
        PlotPicture(plot, monitorAxisTexts(), axisFont(), TextColour, Background).render(QStringLiteral("caption"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    QImage decoded;
    QVERIFY(decoded.loadFromData(png, "PNG"));
    // The decoded image does not get the ratio back from the PNG data, so it is set by hand before
    // the comparison.
    decoded.setDevicePixelRatio(image.devicePixelRatio());
    // Images of different formats do not compare equal, and the decoder chooses its own, so the
    // result is converted to RGB32 first.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), image);
}

// Drawing text needs the application object that QTEST_MAIN sets up; the guiless form would not do
// here.
QTEST_MAIN(PlotExportTest)
#include "tst_plotexport.moc"
