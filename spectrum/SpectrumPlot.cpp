#include "spectrum/SpectrumPlot.h"

#include <QPainter>
#include <QPen>

namespace spectrum {

namespace {
QPen tracePen()
{
    QPen pen{QColor::fromRgb(SpectrumPlot::TraceColour)};
    pen.setWidth(1);
    // Both end points of a segment are drawn, so the trace's last point shows.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

// A horizontal or vertical line, both end points included: the same pixels
// as a one-pixel pen draws, filled as a rectangle one pixel wide, which is
// several times faster than stroking it.
void drawStraightLine(QPainter &painter, const QLine &line, QRgb colour)
{
    painter.fillRect(QRect(line.p1(), line.p2()).normalized(), QColor::fromRgb(colour));
}
} // namespace

SpectrumPlot::SpectrumPlot(PlotGeometry geometry, QSize clientSize)
    : geometry_(geometry)
{
    setClientSize(clientSize);
}

void SpectrumPlot::setClientSize(QSize clientSize)
{
    if (!clientSize.isValid())
        clientSize = QSize(0, 0);
    if (clientSize == layer_.size() && !layer_.isNull())
        return;
    layer_ = QImage(clientSize, QImage::Format_ARGB32_Premultiplied);
    redraw();
}

void SpectrumPlot::plot(const SampleArray &samples)
{
    samples_ = samples;
    QPoint previous = geometry_.tracePoint(0, samples);
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        const QPoint point = geometry_.tracePoint(k, samples);
        trace_[std::size_t(k - 1)] = QLine(previous, point);
        previous = point;
    }
    hasPlot_ = true;
    redraw();
}

void SpectrumPlot::paint(QPainter &painter) const
{
    painter.drawImage(0, 0, layer_);
}

void SpectrumPlot::redraw()
{
    if (layer_.isNull())
        return;
    layer_.fill(Qt::transparent);
    if (!hasPlot_)
        return;
    QPainter painter(&layer_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawGrid(painter);
    drawTrace(painter);
}

void SpectrumPlot::drawGrid(QPainter &painter) const
{
    for (int i = 0; i < PlotGeometry::HorizontalLineCount; ++i)
        drawStraightLine(painter, geometry_.horizontalLine(i), GridColour);
    for (int j = 0; j < PlotGeometry::VerticalLineCount; ++j)
        drawStraightLine(painter, geometry_.verticalLine(j), GridColour);
}

void SpectrumPlot::drawTrace(QPainter &painter) const
{
    // Each segment on its own, in order: a polyline would join them
    // differently and set pixels beyond the points.
    painter.setPen(tracePen());
    painter.drawLines(trace_.data(), int(trace_.size()));
}

} // namespace spectrum
