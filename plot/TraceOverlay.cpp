/*
 * Turns overlay traces into points, segments and a legend for whichever plot draws them. Points
 * are computed in design pixels first and reach device pixels through the caller's LayerMapping,
 * so the same code serves layers of different size and ratio. The functions keep no state between
 * calls.
 */
#include "plot/TraceOverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace plot {

namespace {
constexpr int LegendMargin = 4; // design pixels from the grid's corner
constexpr int SwatchLength = 14;
constexpr int SwatchGap = 4;
} // namespace

std::vector<OverlayTrace> PlotOverlays::all() const
{
    std::vector<OverlayTrace> traces = under;
    traces.insert(traces.end(), over.begin(), over.end());
    return traces;
}

QPoint overlayPoint(const PlotGeometry &geometry, int k, const capture::TraceValues &values)
{
    // Point 0 has no sample of its own and takes sample 1's height, so values[0] serves both k = 0
    // and k = 1.
    const int index = k == 0 ? 1 : k;
    const double value = values[std::size_t(index - 1)];
    return QPoint(PlotGeometry::GridLeft + PlotGeometry::TraceStep * k,
                  geometry.zeroLevel() + int(std::lround(value * PlotScale)));
}

TraceSegments overlaySegments(const PlotGeometry &geometry, const OverlayTrace &trace, const LayerMapping &toLayer)
{
    TraceSegments segments;
    QPoint previous = toLayer(overlayPoint(geometry, 0, trace.values));
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        const QPoint point = toLayer(overlayPoint(geometry, k, trace.values));
        segments[std::size_t(k - 1)] = QLine(previous, point);
        previous = point;
    }
    return segments;
}

QRect drawLegend(QPainter &painter, const PlotGeometry &geometry, const std::vector<OverlayTrace> &traces,
                 const QFont &font, const LayerMapping &toLayer, qreal ratio)
{
    if (traces.empty())
        return QRect();
    QFont deviceFont = font;
    // QFontInfo gives a size in pixels even for a font set in points, whose own pixelSize() is -1.
    // The minimum of 1 is needed because setPixelSize() rejects zero.
    deviceFont.setPixelSize(std::max(1, qRound(QFontInfo(font).pixelSize() * ratio)));
    deviceFont.setStyleStrategy(QFont::NoSubpixelAntialias);
    const QFontMetrics metrics(deviceFont);
    int textWidth = 0;
    for (const OverlayTrace &trace : traces)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(trace.name));
    const int swatch = qRound(SwatchLength * ratio);
    const int gap = qRound(SwatchGap * ratio);
    const int lineHeight = metrics.height();
    // The top left corner: the windows show the grid's left end whole, while
    // the monitor's client area ends some 20 pixels short of its right end.
    const QPoint corner = toLayer(QPoint(PlotGeometry::GridLeft + LegendMargin, geometry.gridTop() + LegendMargin));
    // At ratio 1.5 the swatch is 21 pixels long and the gap 6; the widest name sets the text
    // column for all rows.
    const QRect box(corner.x(), corner.y(), swatch + gap + textWidth, lineHeight * int(traces.size()));

    painter.setFont(deviceFont);
    const int penWidth = std::max(1, qRound(ratio));
    for (std::size_t i = 0; i < traces.size(); ++i) {
        const int top = box.top() + lineHeight * int(i);
        const int middle = top + lineHeight / 2;
        painter.fillRect(QRect(box.left(), middle - penWidth / 2, swatch, penWidth), QColor::fromRgb(traces[i].colour));
        painter.setPen(QColor(Qt::black));
        painter.drawText(QRect(box.left() + swatch + gap, top, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         traces[i].name);
    }
    // One pixel more on each side than the box, so a caller that restores or repaints this area
    // also gets glyph edges that spill over it.
    return box.adjusted(-1, -1, 1, 1);
}

} // namespace plot
