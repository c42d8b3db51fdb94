/*
 * Finds the sample under the mouse, words its readings and paints a cursor line with a label box.
 * The index from sampleAt() goes on to lines() and paint(), but 0 means there is no sample there,
 * and the caller must stop at it. paint() only turns the sample into an x for paintAt(), which
 * serves any x position.
 */
#include "plot/PlotReadout.h"

#include "capture/SampleTable.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace plot {

namespace {
constexpr QRgb CursorColour = 0xFF404040;
constexpr int LabelOffset = 10; // from the mouse, design pixels
constexpr int LabelPadding = 3;
} // namespace

// The grid is a little wider than the trace, so both ends are clamped: x 40 gives 0 and reads
// sample 1, x 43 reads sample 2, and x 1064 gives 512 and reads 510.
int PlotReadout::sampleAt(int x)
{
    if (x < PlotGeometry::GridLeft || x > PlotGeometry::GridRight)
        return 0;
    // Halfway between two points the right one is read.
    const int nearest = (x - PlotGeometry::GridLeft + PlotGeometry::TraceStep / 2) / PlotGeometry::TraceStep;
    return std::clamp(nearest, 1, PlotGeometry::TraceSampleCount);
}

// `sample` must be 1 to 510. The live array is indexed by it directly, while an overlay's values
// begin with sample 1 and so are read one place lower.
QStringList PlotReadout::lines(int sample, const capture::SampleArray &live, const std::vector<OverlayTrace> &overlays,
                               const capture::LevelScale &scale)
{
    QStringList lines;
    // "kHz", as the axis says.
    lines << QStringLiteral("%1 kHz").arg(QString::fromLatin1(capture::SampleTable::kilohertzText(sample)));
    lines << QStringLiteral("Текущий: %1").arg(scale.level(live[std::size_t(sample)]));
    for (const OverlayTrace &trace : overlays)
        lines << QStringLiteral("%1: %2").arg(
            trace.name,
            QString::number(scale.levelOfValue(trace.values[std::size_t(sample - 1)]), 'f', trace.decimals));
    return lines;
}

void PlotReadout::paint(QPainter &painter, const QRect &area, int sample, QPoint mouse, const QStringList &lines,
                        const QFont &font)
{
    paintAt(painter, area, xOf(sample), mouse, lines, font);
}

void PlotReadout::paintAt(QPainter &painter, const QRect &area, int x, QPoint mouse, const QStringList &lines,
                          const QFont &font)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Width 0 is a cosmetic pen, one device pixel wide at any scale.
    painter.setPen(QPen(QColor::fromRgb(CursorColour), 0));
    painter.drawLine(QPoint(x, area.top()), QPoint(x, area.bottom()));

    painter.setFont(font);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    QRect label(0, 0, width + 2 * LabelPadding, metrics.height() * int(lines.size()) + 2 * LabelPadding);
    // Right of and below the mouse; left of or above it where the area ends.
    label.moveTopLeft(mouse + QPoint(LabelOffset, LabelOffset));
    // With the area ending at 1064, the mouse at 1000 and a label 80 wide, the right edge would be
    // 1089, so it moves to 990, left of the mouse.
    if (label.right() > area.right())
        label.moveRight(mouse.x() - LabelOffset);
    if (label.bottom() > area.bottom())
        label.moveBottom(mouse.y() - LabelOffset);
    // Held to the left and top edges last, so if the label is larger than the area, the start of
    // its text stays inside.
    label.moveLeft(std::max(label.left(), area.left()));
    label.moveTop(std::max(label.top(), area.top()));
    painter.fillRect(label, QColor(Qt::white));
    painter.setPen(QPen(QColor::fromRgb(CursorColour), 0));
    // An outline reaches one pixel past its rect on the right and bottom, so it is drawn one
    // smaller to stay on the white box.
    painter.drawRect(label.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(Qt::black));
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(label.left() + LabelPadding, label.top() + LabelPadding + metrics.height() * int(i),
                               width, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    painter.restore();
}

} // namespace plot
