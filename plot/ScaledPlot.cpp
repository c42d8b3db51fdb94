/*
 * Maps sample numbers and plot heights to logical pixels of a freely sized image, and draws grid,
 * axis texts, traces and legend there. Positions come from xOfPoint() and yOfValue(); lines and
 * traces then pass through toDevice(), which keeps them aligned at any size and ratio. A new size
 * or look redraws the background and resets image() to the bare grid, so draw() has to follow to
 * bring a trace back. draw() itself paints over a copy of that background.
 */
#include "plot/ScaledPlot.h"

#include "capture/TraceStatistics.h"
#include "plot/SpectrumPlot.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plot {

namespace {

constexpr int UnitsPerHorizontalLine = 10;
constexpr int LabelledLines = 11; // "100" down to "0"
constexpr int LabelledKilohertz[] = {5, 10, 15, 20};
constexpr int TextGap = 4; // between a text and its line

} // namespace

ScaledPlot::ScaledPlot(PlotGeometry geometry)
    : geometry_(geometry)
    , designArea_(geometry.plotArea())
{
    setSize(designSize(), 1);
}

QSize ScaledPlot::designSize() const
{
    return QSize(LeftMargin + designArea_.width() + RightMargin, TopMargin + designArea_.height() + BottomMargin);
}

void ScaledPlot::setSize(QSize size, qreal devicePixelRatio)
{
    // The smallest size leaves a span of one pixel each way, in width 48 - 34 - 12 - 1 = 1. The
    // step between two points therefore stays above zero, and sampleAt() divides by it.
    size_ = size.expandedTo(QSize(LeftMargin + RightMargin + 2, TopMargin + BottomMargin + 2));
    ratio_ = devicePixelRatio > 0 ? devicePixelRatio : 1;
    drawBackground();
}

void ScaledPlot::setLook(const QFont &font, QColor textColour, QColor background)
{
    font_ = font;
    textColour_ = textColour;
    background_ = background;
    drawBackground();
}

double ScaledPlot::xOfPoint(int k) const
{
    const double width = size_.width() - LeftMargin - RightMargin - 1;
    return LeftMargin + double(PlotGeometry::TraceStep * k) * width / PlotGeometry::GridWidth;
}

double ScaledPlot::yOfValue(double value) const
{
    const double height = size_.height() - TopMargin - BottomMargin - 1;
    // The height is first placed in the design's client pixels, then stretched so that
    // designArea_'s top row lands on TopMargin and its bottom row on the last row above the bottom
    // margin. At designSize() the factor is exactly 1.
    const double designY = geometry_.zeroLevel() + value * PlotScale;
    return TopMargin + (designY - designArea_.top()) * height / (designArea_.bottom() - designArea_.top());
}

double ScaledPlot::yOfLine(int i) const
{
    // The line's value below the zero level: lines lie 10 units apart.
    const double value = (geometry_.gridTop() - geometry_.zeroLevel()) / PlotScale + i * UnitsPerHorizontalLine;
    return yOfValue(value);
}

double ScaledPlot::xOfLine(int j) const
{
    return xOfPoint(0)
        + (xOfPoint(PlotGeometry::GridWidth / PlotGeometry::TraceStep) - xOfPoint(0)) * j
        / (PlotGeometry::VerticalLineCount - 1);
}

QRect ScaledPlot::gridRect() const
{
    return QRect(QPoint(int(std::lround(xOfLine(0))), int(std::lround(yOfLine(0)))),
                 QPoint(int(std::lround(xOfLine(PlotGeometry::VerticalLineCount - 1))),
                        int(std::lround(yOfLine(PlotGeometry::HorizontalLineCount - 1)))));
}

int ScaledPlot::sampleAt(int x) const
{
    const QRect grid = gridRect();
    if (x < grid.left() || x > grid.right())
        return 0;
    const double step = xOfPoint(1) - xOfPoint(0);
    // Rounds to the nearest point, halves upwards: with a step of 2, x = 39 lies 2.5 steps from
    // point 0 and gives sample 3.
    const int nearest = int(std::floor((x - xOfPoint(0)) / step + 0.5));
    // Point 0 is drawn at sample 1's height, so the grid's left edge reads as sample 1.
    return std::clamp(nearest, 1, PlotGeometry::TraceSampleCount);
}

QPoint ScaledPlot::toDevice(double x, double y) const
{
    // Scales before rounding to lose no precision: 10.4 at ratio 1.5 gives 16, where rounding
    // first would give 15.
    return QPoint(int(std::lround(x * ratio_)), int(std::lround(y * ratio_)));
}

int ScaledPlot::penWidth() const
{
    return std::max(1, qRound(ratio_));
}

void ScaledPlot::drawBackground()
{
    // Rounds up so that a fractional last pixel is still covered: 101 logical pixels at ratio 1.5
    // take 152.
    backgroundImage_ = QImage(QSize(int(std::ceil(size_.width() * ratio_)), int(std::ceil(size_.height() * ratio_))),
                              QImage::Format_RGB32);
    backgroundImage_.fill(background_);
    QPainter painter(&backgroundImage_);

    // The texts lie under the trace, as the window's labels do.
    painter.save();
    painter.scale(ratio_, ratio_);
    painter.setFont(font_);
    painter.setPen(textColour_);
    const QFontMetrics metrics(font_);
    const int textHeight = metrics.height();
    for (int i = 0; i < LabelledLines; ++i) {
        const int y = int(std::lround(yOfLine(i)));
        painter.drawText(QRect(0, y - textHeight / 2, LeftMargin - TextGap, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(PlotGeometry::TopLineLevel - UnitsPerHorizontalLine * i));
    }
    const int textTop = int(std::lround(yOfLine(PlotGeometry::HorizontalLineCount - 1))) + TextGap - 1;
    for (const int kHz : LabelledKilohertz) {
        const QString text = QString::number(kHz);
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QRect(int(std::lround(xOfLine(kHz))) - width, textTop, 2 * width, textHeight),
                         Qt::AlignHCenter | Qt::AlignTop, text);
    }
    const QString unit = QStringLiteral("kHz");
    const int unitWidth = metrics.horizontalAdvance(unit);
    const int gridEnd = int(std::lround(xOfLine(PlotGeometry::VerticalLineCount - 1)));
    painter.drawText(QRect(gridEnd - 2 * unitWidth, textTop, 2 * unitWidth, textHeight), Qt::AlignRight | Qt::AlignTop,
                     unit);
    painter.restore();

    // Straight lines as filled rectangles, the pen's pixels, as the window's
    // plot draws its grid.
    const int width = penWidth();
    const QColor grey = QColor::fromRgb(SpectrumPlot::GridColour);
    // Width 1 fills just the line's own pixel, width 2 the pixels at -1 and 0, width 3 those from
    // -1 to 1. Both ends get the same treatment, so the outer lines close the grid's corners.
    const auto drawStraight = [&](QPoint from, QPoint to) {
        painter.fillRect(QRect(from - QPoint(width / 2, width / 2),
                               to - QPoint(width / 2, width / 2) + QPoint(width - 1, width - 1)),
                         grey);
    };
    const QPoint topLeft = toDevice(xOfLine(0), yOfLine(0));
    const QPoint bottomRight =
        toDevice(xOfLine(PlotGeometry::VerticalLineCount - 1), yOfLine(PlotGeometry::HorizontalLineCount - 1));
    for (int i = 0; i < PlotGeometry::HorizontalLineCount; ++i) {
        const int y = toDevice(0, yOfLine(i)).y();
        drawStraight(QPoint(topLeft.x(), y), QPoint(bottomRight.x(), y));
    }
    for (int j = 0; j < PlotGeometry::VerticalLineCount; ++j) {
        const int x = toDevice(xOfLine(j), 0).x();
        drawStraight(QPoint(x, topLeft.y()), QPoint(x, bottomRight.y()));
    }
    painter.end();
    draw(nullptr, PlotOverlays{});
}

void ScaledPlot::draw(const capture::SampleArray *samples, const PlotOverlays &overlays)
{
    image_ = backgroundImage_.copy(); // drawn in device pixels
    if (!samples) {
        // The ratio is set only when drawing is over, here and at the end: a QPainter on an image
        // with a ratio of its own scales its coordinates, and toDevice() has already done so.
        image_.setDevicePixelRatio(ratio_);
        return;
    }
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto drawTrace = [&](const capture::TraceValues &values, QRgb colour) {
        // Each segment on its own, in order, as the window's plot draws them.
        std::array<QLine, PlotGeometry::TraceSampleCount> segments;
        // The start point borrows sample 1's height, so the first segment runs level.
        QPoint previous = toDevice(xOfPoint(0), yOfValue(values[0]));
        for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
            const QPoint point = toDevice(xOfPoint(k), yOfValue(values[std::size_t(k - 1)]));
            segments[std::size_t(k - 1)] = QLine(previous, point);
            previous = point;
        }
        painter.setPen(QPen(QColor::fromRgb(colour), penWidth(), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawLines(segments.data(), int(segments.size()));
    };
    for (const OverlayTrace &trace : overlays.under)
        drawTrace(trace.values, trace.colour);
    drawTrace(capture::traceValues(*samples), SpectrumPlot::TraceColour);
    for (const OverlayTrace &trace : overlays.over)
        drawTrace(trace.values, trace.colour);
    if (!overlays.isEmpty()) {
        // Drawing pixels per design pixel, across and down: neighbouring points lie TraceStep
        // design pixels apart, and a height of 1 takes PlotScale of them.
        const double sx = (xOfPoint(1) - xOfPoint(0)) / PlotGeometry::TraceStep;
        const double sy = (yOfValue(1) - yOfValue(0)) / PlotScale;
        const LayerMapping toLayer = [&](QPoint design) {
            return toDevice(xOfPoint(0) + (design.x() - PlotGeometry::GridLeft) * sx,
                            yOfValue(0) + (design.y() - geometry_.zeroLevel()) * sy);
        };
        // The mapping places only the legend's corner; its texts and swatches are sized by ratio_,
        // so they do not stretch with the plot.
        drawLegend(painter, geometry_, overlays.all(), overlays.legendFont, toLayer, ratio_);
    }
    painter.end();
    image_.setDevicePixelRatio(ratio_);
}

} // namespace plot
