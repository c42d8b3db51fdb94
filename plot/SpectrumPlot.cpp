#include "plot/SpectrumPlot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plot {

SpectrumPlot::SpectrumPlot(PlotGeometry geometry, qreal devicePixelRatio)
    : geometry_(geometry)
{
    setDevicePixelRatio(devicePixelRatio);
}

QRect SpectrumPlot::area() const
{
    return geometry_.plotArea();
}

void SpectrumPlot::setDevicePixelRatio(qreal ratio)
{
    ratio_ = ratio > 0 ? ratio : 1;
    // Room for half a pen on every side of the design area's device pixels.
    const int margin = penWidth();
    const QRect design = area();
    origin_ = QPoint(int(std::floor(design.left() * ratio_)) - margin, int(std::floor(design.top() * ratio_)) - margin);
    const QPoint end(int(std::ceil((design.right() + 1) * ratio_)) + margin,
                     int(std::ceil((design.bottom() + 1) * ratio_)) + margin);
    layer_ = QImage(QSize(end.x() - origin_.x(), end.y() - origin_.y()), QImage::Format_ARGB32_Premultiplied);
    layer_.fill(Qt::transparent);
    grid_ = layer_.copy();
    {
        QPainter painter(&grid_);
        gridDrawn_ = drawGrid(painter) & grid_.rect();
    }
    gridShown_ = false;
    covered_ = CoveredStrips(layer_.rect());
    if (!stamps_ || stamps_->penWidth() != penWidth())
        stamps_ = std::make_unique<LineStamps>(penWidth());
    redraw();
}

QRegion SpectrumPlot::plot(const capture::SampleArray &samples)
{
    samples_ = samples;
    QPoint previous = geometry_.tracePoint(0, samples);
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        const QPoint point = geometry_.tracePoint(k, samples);
        trace_[std::size_t(k - 1)] = QLine(previous, point);
        previous = point;
    }
    hasPlot_ = true;
    return toClient(redraw());
}

QRect SpectrumPlot::tracesRect() const
{
    QRect points;
    const auto span = [&points](QPoint point) { points |= QRect(point, QSize(1, 1)); };
    span(trace_.front().p1());
    for (const QLine &segment : trace_)
        span(segment.p2());
    for (const OverlayTrace &trace : overlays_.all())
        for (int k = 0; k <= PlotGeometry::TraceSampleCount; ++k)
            span(overlayPoint(geometry_, k, trace.values));
    return points;
}

QRegion SpectrumPlot::refresh()
{
    return toClient(redraw());
}

void SpectrumPlot::paint(QPainter &painter) const
{
    painter.drawImage(QPointF(origin_) / ratio_, layer_);
}

void SpectrumPlot::paint(QPainter &painter, const QRegion &exposed) const
{
    // The painter blends an image at full speed only under a clip of one
    // rect, and a plot's repaint is a row of strips.
    for (const QRect &rect : exposed) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        paint(painter);
        painter.restore();
    }
}

int SpectrumPlot::penWidth() const
{
    return std::max(1, qRound(ratio_));
}

QPoint SpectrumPlot::toLayer(QPoint designPoint) const
{
    return QPoint(qRound(designPoint.x() * ratio_), qRound(designPoint.y() * ratio_)) - origin_;
}

QRect SpectrumPlot::toClient(const QRect &layerRect) const
{
    if (layerRect.isEmpty())
        return QRect();
    return QRectF(QPointF(layerRect.topLeft() + origin_) / ratio_, QSizeF(layerRect.size()) / ratio_).toAlignedRect();
}

QRegion SpectrumPlot::toClient(const QRegion &layerRegion) const
{
    QRegion client;
    for (const QRect &rect : layerRegion)
        client += toClient(rect);
    return client;
}

QRegion SpectrumPlot::redraw()
{
    if (!hasPlot_)
        return QRegion();
    // Painted in device pixels; the ratio only tells the window's painter
    // how large the layer is.
    layer_.setDevicePixelRatio(1);
    QRegion changed;
    if (!gridShown_) {
        layer_ = grid_.copy();
        changed = gridDrawn_;
        gridShown_ = true;
    } else {
        covered_.restore(layer_, grid_);
    }
    CoveredStrips covering(layer_.rect());
    const auto drawLines = [&](const QLine *lines, int count, QRgb colour) {
        covering.addLines(lines, count, penWidth());
        stamps_->draw(layer_, lines, count, colour);
    };
    const LayerMapping toLayer = [this](QPoint point) { return this->toLayer(point); };
    const auto drawOverlay = [&](const OverlayTrace &trace) {
        const TraceSegments segments = overlaySegments(geometry_, trace, toLayer);
        drawLines(segments.data(), int(segments.size()), trace.colour);
    };
    for (const OverlayTrace &trace : overlays_.under)
        drawOverlay(trace);
    // Each segment on its own, in order: a polyline would join them
    // differently and set pixels beyond the points. Both end points of a
    // segment are drawn (square caps), so the trace's last point shows.
    std::array<QLine, PlotGeometry::TraceSampleCount> segments;
    for (std::size_t k = 0; k < segments.size(); ++k)
        segments[k] = QLine(toLayer(trace_[k].p1()), toLayer(trace_[k].p2()));
    drawLines(segments.data(), int(segments.size()), TraceColour);
    for (const OverlayTrace &trace : overlays_.over)
        drawOverlay(trace);
    if (!overlays_.isEmpty())
        covering.add(legend_.draw(layer_, geometry_, overlays_.all(), overlays_.legendFont, toLayer, ratio_));
    changed += covering.unitedWith(covered_);
    covered_ = std::move(covering);
    layer_.setDevicePixelRatio(ratio_);
    return changed & layer_.rect();
}

QRect SpectrumPlot::drawGrid(QPainter &painter) const
{
    // A straight line as a filled rectangle: the same pixels as the pen
    // draws, several times faster than stroking it. Even pen widths lie
    // around the line, odd ones put the spare pixel below and right.
    const int width = penWidth();
    const QColor colour = QColor::fromRgb(GridColour);
    QRect drawn;
    const auto drawStraight = [&](const QLine &line) {
        const QPoint from = toLayer(line.p1()) - QPoint(width / 2, width / 2);
        const QPoint to = toLayer(line.p2()) - QPoint(width / 2, width / 2) + QPoint(width - 1, width - 1);
        const QRect rect(from, to);
        painter.fillRect(rect, colour);
        drawn = drawn.united(rect);
    };
    for (int i = 0; i < PlotGeometry::HorizontalLineCount; ++i)
        drawStraight(geometry_.horizontalLine(i));
    for (int j = 0; j < PlotGeometry::VerticalLineCount; ++j)
        drawStraight(geometry_.verticalLine(j));
    return drawn;
}

} // namespace plot
