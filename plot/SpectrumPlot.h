#pragma once

#include "plot/CoveredStrips.h"
#include "plot/LineStamps.h"
#include "plot/PlotGeometry.h"
#include "plot/PlotLegend.h"
#include "plot/TraceOverlay.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <QRegion>

#include <array>
#include <memory>
#include <utility>

class QPainter;

namespace plot {

// The spectrum plot of a window, kept in a transparent layer that covers the
// plot's area only: the grid and the trace's whole range. Every plot puts
// back the grid where the previous one drew and draws the trace (with the
// overlays, if any, under and over it, and their legend), the same pixels
// as clearing the layer and drawing it all anew; the window's paint event
// blits the layer, so the plot survives covering, minimising and other
// repaints.
//
// The layer is drawn at the screen's device pixel ratio: each design
// position p lies at device pixel round(p × ratio), grid lines and trace are
// drawn with one pen width of round(ratio) device pixels, so every line has
// the same width and the trace keeps the screen's resolution. At ratio 1
// this is the one-pixel pen of the design.
class SpectrumPlot {
public:
    static constexpr QRgb GridColour = 0xFF808080; // grey 128, 128, 128
    static constexpr QRgb TraceColour = 0xFF008000; // green 0, 128, 0

    explicit SpectrumPlot(PlotGeometry geometry, qreal devicePixelRatio = 1);

    // The client area a plot may draw on, in design pixels.
    QRect area() const;

    // Follows the screen; the current plot is drawn again at the new ratio.
    void setDevicePixelRatio(qreal ratio);
    qreal devicePixelRatio() const { return ratio_; }

    // Draws samples 1 to 510 over a fresh grid. Returns the client area
    // that changed: what the previous plot drew and what this one drew
    // (the grid too, the first time).
    QRegion plot(const capture::SampleArray &samples);

    // For the window's paint event: draws the layer where it belongs, or
    // the part of it within `exposed` (in the painter's coordinates).
    void paint(QPainter &painter) const;
    void paint(QPainter &painter, const QRegion &exposed) const;

    // Device pixels; pixel (0, 0) lies at layerOrigin() of the device.
    const QImage &layer() const { return layer_; }
    QPoint layerOrigin() const { return origin_; }
    const PlotGeometry &geometry() const { return geometry_; }
    bool hasPlot() const { return hasPlot_; }
    // The samples of the last plot.
    const capture::SampleArray &samples() const { return samples_; }
    // The design pixels the points of the last plot's traces span, the live
    // trace's and the overlays' alike: from the leftmost to the rightmost,
    // from the highest to the lowest.
    QRect tracesRect() const;

    // Traces drawn beside the live one from the next plot or refresh() on.
    void setOverlays(PlotOverlays overlays) { overlays_ = std::move(overlays); }
    const PlotOverlays &overlays() const { return overlays_; }
    // Draws the last plot again, with the current overlays; returns the
    // client area that changed.
    QRegion refresh();

private:
    int penWidth() const;
    // A design point in the layer's device pixels.
    QPoint toLayer(QPoint designPoint) const;
    // Layer pixels back to the client area's design pixels, covering them.
    QRect toClient(const QRect &layerRect) const;
    QRegion toClient(const QRegion &layerRegion) const;
    // Puts back the grid where the last plot drew, draws the current one;
    // returns what changed, in layer pixels.
    QRegion redraw();
    QRect drawGrid(QPainter &painter) const;

    PlotGeometry geometry_;
    qreal ratio_ = 1;
    QPoint origin_;
    QImage layer_;
    QImage grid_; // the layer as every plot starts: the grid alone
    QRect gridDrawn_;
    bool gridShown_ = false; // the layer holds the grid
    CoveredStrips covered_; // what the last plot drew over the grid
    // The traces' segments, set pixel by pixel as the pen sets them.
    std::unique_ptr<LineStamps> stamps_;
    bool hasPlot_ = false;
    capture::SampleArray samples_{};
    // Segment k - 1 runs from P(k-1) to Pk, in design pixels.
    std::array<QLine, PlotGeometry::TraceSampleCount> trace_{};
    PlotOverlays overlays_;
    PlotLegend legend_;
};

} // namespace plot
