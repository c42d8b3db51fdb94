// Segments set pixel by pixel give the painter's own pixels: every shape a
// trace can have, at every pen width the plot uses, anywhere in the image,
// and whole traces at every device ratio; what reaches past the image's edge
// or is not opaque is drawn by the painter itself.
#include "plot/LineStamps.h"

#include <QPainter>
#include <QTest>

#include <cstdint>
#include <vector>

using plot::LineStamps;

namespace {

constexpr QRgb Trace = 0xFF008000;

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// What a painter's drawLines() gives with the plot's pen.
void paintLines(QImage &image, const std::vector<QLine> &lines, int penWidth, QRgb colour)
{
    QPen pen{QColor::fromRgba(colour)};
    pen.setWidth(penWidth);
    pen.setCapStyle(Qt::SquareCap);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(pen);
    painter.drawLines(lines.data(), int(lines.size()));
}

// Where two images first differ, for the failure message.
QString firstDifference(const QImage &actual, const QImage &expected)
{
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("at %1, %2: %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
        }
    }
    return QStringLiteral("same");
}

// A trace of 510 segments two design pixels apart at `ratio`, its points
// mapped as the plot maps them: stretches of noise and of wild jumps, 10 to
// 10 + height down.
std::vector<QLine> traceAt(qreal ratio, int height, std::uint32_t seed)
{
    std::vector<QLine> lines;
    const auto device = [ratio](int design) { return qRound(design * ratio); };
    QPoint previous(device(40), device(10 + height / 2));
    for (int k = 1; k <= 510; ++k) {
        seed = seed * 1103515245u + 12345u;
        const int designY = 10 + ((k / 64) % 2 ? int(seed >> 8) % height : height / 2 + int(seed >> 29));
        const QPoint point(device(40 + 2 * k), device(designY));
        lines.emplace_back(previous, point);
        previous = point;
    }
    return lines;
}

} // namespace

class TestLineStamps : public QObject {
    Q_OBJECT

private slots:
    void everyShapeIsThePaintersAnywhere_data();
    void everyShapeIsThePaintersAnywhere();
    void tracesAtDeviceRatiosAreThePainters_data();
    void tracesAtDeviceRatiosAreThePainters();
    void edgesAndSeeThroughColoursAreLeftToThePainter_data();
    void edgesAndSeeThroughColoursAreLeftToThePainter();
    void drawnAreaCoversEveryPixelSet();
};

void TestLineStamps::everyShapeIsThePaintersAnywhere_data()
{
    QTest::addColumn<int>("penWidth");
    QTest::addColumn<int>("heightStep");
    QTest::newRow("one pixel") << 1 << 1;
    QTest::newRow("two pixels") << 2 << 1;
    QTest::newRow("three pixels") << 3 << 5;
}

// Across from three pixels back to five ahead, up and down the plot's whole
// height and beyond, from an even and an odd starting pixel.
void TestLineStamps::everyShapeIsThePaintersAnywhere()
{
    QFETCH(int, penWidth);
    QFETCH(int, heightStep);
    LineStamps stamps(penWidth);
    const QSize size(48, 800);
    QImage stamped = blank(size);
    QImage painted = blank(size);
    for (const QPoint start : {QPoint(20, 400), QPoint(23, 401)}) {
        for (int across = -3; across <= 5; ++across) {
            for (int down = -360; down <= 360; down += heightStep) {
                const std::vector<QLine> segment{QLine(start, start + QPoint(across, down))};
                stamped.fill(Qt::transparent);
                painted.fill(Qt::transparent);
                stamps.draw(stamped, segment.data(), 1, Trace);
                paintLines(painted, segment, penWidth, Trace);
                if (stamped != painted)
                    QFAIL(qPrintable(QStringLiteral("%1 across, %2 down from %3, %4: %5")
                                         .arg(across)
                                         .arg(down)
                                         .arg(start.x())
                                         .arg(start.y())
                                         .arg(firstDifference(stamped, painted))));
            }
        }
    }
    QVERIFY(stamps.shapeCount() > 0);
    QCOMPARE(stamps.segmentsLeftToPainter(), std::size_t(0));
}

void TestLineStamps::tracesAtDeviceRatiosAreThePainters_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("penWidth");
    QTest::newRow("1") << 1.0 << 1;
    QTest::newRow("1.25") << 1.25 << 1;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2") << 2.0 << 2;
    QTest::newRow("3") << 3.0 << 3;
}

// Four traces over each other, in three colours, as the plot lays the held
// traces over the live one.
void TestLineStamps::tracesAtDeviceRatiosAreThePainters()
{
    QFETCH(qreal, ratio);
    QFETCH(int, penWidth);
    constexpr int Height = 360;
    const QSize size(qRound(1100 * ratio), qRound((Height + 20) * ratio));
    QImage stamped = blank(size);
    QImage painted = blank(size);
    LineStamps stamps(penWidth);
    const QRgb colours[] = {Trace, 0xFFDC0000, 0xFF0000E6, Trace};
    for (std::uint32_t n = 0; n < 4; ++n) {
        const std::vector<QLine> trace = traceAt(ratio, Height, 7 + n);
        stamps.draw(stamped, trace.data(), int(trace.size()), colours[n]);
        paintLines(painted, trace, penWidth, colours[n]);
    }
    QVERIFY2(stamped == painted, qPrintable(firstDifference(stamped, painted)));
    QCOMPARE(stamps.segmentsLeftToPainter(), std::size_t(0));
}

void TestLineStamps::edgesAndSeeThroughColoursAreLeftToThePainter_data()
{
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("painted"); // left to the painter
    QTest::newRow("past the top") << QLine(10, 5, 12, -40) << Trace << true;
    QTest::newRow("past the bottom") << QLine(10, 50, 12, 90) << Trace << true;
    QTest::newRow("past the left edge") << QLine(0, 20, 2, 40) << Trace << true;
    QTest::newRow("on the bottom row") << QLine(5, 58, 7, 58) << Trace << false;
    QTest::newRow("far off the image") << QLine(10, 20, 12, 2'000'000'000) << Trace << true;
    QTest::newRow("see-through colour") << QLine(10, 10, 12, 40) << QRgb(0x80004000) << true;
}

void TestLineStamps::edgesAndSeeThroughColoursAreLeftToThePainter()
{
    QFETCH(QLine, line);
    QFETCH(QRgb, colour);
    QFETCH(bool, painted);
    // Something under the segment, so that blending would show.
    QImage stamped = blank(QSize(30, 60));
    stamped.fill(0xFF808080);
    QImage byPainter = stamped;
    LineStamps stamps(2);
    const std::vector<QLine> lines{QLine(3, 30, 5, 20), line};
    stamps.draw(stamped, lines.data(), int(lines.size()), colour);
    paintLines(byPainter, lines, 2, colour);
    QVERIFY2(stamped == byPainter, qPrintable(firstDifference(stamped, byPainter)));
    // A trace that needs the painter once is the painter's throughout; no
    // shape is learnt of a segment that leaves the image.
    QCOMPARE(stamps.segmentsLeftToPainter(), painted ? lines.size() : std::size_t(0));
    QVERIFY(stamps.shapeCount() <= lines.size());
}

void TestLineStamps::drawnAreaCoversEveryPixelSet()
{
    for (const int penWidth : {1, 2, 3}) {
        QImage stamped = blank(QSize(1200, 500));
        LineStamps stamps(penWidth);
        const std::vector<QLine> trace = traceAt(1, 400, 99);
        const QRect reach = stamps.draw(stamped, trace.data(), int(trace.size()), Trace);
        for (int y = 0; y < stamped.height(); ++y) {
            for (int x = 0; x < stamped.width(); ++x) {
                if (stamped.pixel(x, y) != 0 && !reach.contains(x, y))
                    QFAIL(qPrintable(QStringLiteral("pen %1: %2, %3 outside").arg(penWidth).arg(x).arg(y)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestLineStamps)
#include "tst_linestamps.moc"
