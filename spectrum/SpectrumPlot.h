#pragma once

#include "spectrum/PlotGeometry.h"

#include <QImage>
#include <QLine>
#include <QSize>

#include <array>

class QPainter;

namespace spectrum {

// The spectrum plot of a window, kept in a transparent layer the size of the
// window's client area. Every plot clears the layer and draws the grid and
// then the trace from scratch; the window's paint event blits the layer, so
// the plot survives covering, minimising and other repaints. What falls
// outside the layer is clipped.
class SpectrumPlot {
public:
    static constexpr QRgb GridColour = 0xFF808080;  // grey 128, 128, 128
    static constexpr QRgb TraceColour = 0xFF008000; // green 0, 128, 0

    explicit SpectrumPlot(PlotGeometry geometry, QSize clientSize = QSize());

    // Follows the client area's size; the current plot is drawn again.
    void setClientSize(QSize clientSize);

    // Draws samples 1 to 510 over a fresh grid.
    void plot(const SampleArray &samples);

    // For the window's paint event: draws the layer at the client origin.
    void paint(QPainter &painter) const;

    const QImage &layer() const { return layer_; }
    const PlotGeometry &geometry() const { return geometry_; }
    bool hasPlot() const { return hasPlot_; }
    // The samples of the last plot.
    const SampleArray &samples() const { return samples_; }

private:
    void redraw();
    void drawGrid(QPainter &painter) const;
    void drawTrace(QPainter &painter) const;

    PlotGeometry geometry_;
    QImage layer_;
    bool hasPlot_ = false;
    SampleArray samples_{};
    // Segment k - 1 runs from P(k-1) to Pk.
    std::array<QLine, PlotGeometry::TraceSampleCount> trace_{};
};

} // namespace spectrum
