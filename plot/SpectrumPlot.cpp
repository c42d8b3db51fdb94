#include "plot/SpectrumPlot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace spectrum {

SpectrumPlot::SpectrumPlot(PlotGeometry geometry, qreal devicePixelRatio)
    : geometry_(geometry)
{
    setDevicePixelRatio(devicePixelRatio);
}

QRect SpectrumPlot::area() const
{
    const int top = std::min(geometry_.gridTop(), geometry_.zeroLevel() - PlotGeometry::MaxHeight);
    const int bottom = std::max(geometry_.gridBottom(), geometry_.zeroLevel() + PlotGeometry::MaxHeight);
    return QRect(QPoint(PlotGeometry::GridLeft, top), QPoint(PlotGeometry::GridRight, bottom));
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
    if (!stamps_ || stamps_->penWidth() != penWidth())
        stamps_ = std::make_unique<LineStamps>(penWidth());
    drawn_ = QRect();
    redraw();
}

QRect SpectrumPlot::plot(const SampleArray &samples)
{
    samples_ = samples;
    QPoint previous = geometry_.tracePoint(0, samples);
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        const QPoint point = geometry_.tracePoint(k, samples);
        trace_[std::size_t(k - 1)] = QLine(previous, point);
        previous = point;
    }
    hasPlot_ = true;
    const QRect before = drawn_;
    return toClient(before.united(redraw()));
}

QRect SpectrumPlot::refresh()
{
    const QRect before = drawn_;
    return toClient(before.united(redraw()));
}

void SpectrumPlot::paint(QPainter &painter) const
{
    painter.drawImage(QPointF(origin_) / ratio_, layer_);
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

QRect SpectrumPlot::redraw()
{
    // Painted in device pixels; the ratio only tells the window's painter
    // how large the layer is.
    layer_.setDevicePixelRatio(1);
    QRect drawn;
    {
        QPainter painter(&layer_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(drawn_, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (hasPlot_)
            drawn = drawGrid(painter);
    }
    if (hasPlot_) {
        const LayerMapping toLayer = [this](QPoint point) { return this->toLayer(point); };
        const auto drawOverlay = [&](const OverlayTrace &trace) {
            const TraceSegments segments = overlaySegments(geometry_, trace, toLayer);
            drawn |= stamps_->draw(layer_, segments.data(), int(segments.size()), trace.colour);
        };
        for (const OverlayTrace &trace : overlays_.under)
            drawOverlay(trace);
        drawn |= drawTrace();
        for (const OverlayTrace &trace : overlays_.over)
            drawOverlay(trace);
        if (!overlays_.isEmpty()) {
            QPainter painter(&layer_);
            painter.setRenderHint(QPainter::Antialiasing, false);
            drawn |= drawLegend(painter, geometry_, overlays_.all(), overlays_.legendFont, toLayer, ratio_);
        }
    }
    layer_.setDevicePixelRatio(ratio_);
    drawn_ = drawn & layer_.rect();
    return drawn_;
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

QRect SpectrumPlot::drawTrace()
{
    // Each segment on its own, in order: a polyline would join them
    // differently and set pixels beyond the points. Both end points of a
    // segment are drawn (square caps), so the trace's last point shows.
    std::array<QLine, PlotGeometry::TraceSampleCount> segments;
    for (std::size_t k = 0; k < segments.size(); ++k)
        segments[k] = QLine(toLayer(trace_[k].p1()), toLayer(trace_[k].p2()));
    return stamps_->draw(layer_, segments.data(), int(segments.size()), TraceColour);
}

} // namespace spectrum
