#pragma once

#include "capture/Samples.h"
#include "plot/PlotGeometry.h"
#include "plot/TraceOverlay.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>

namespace plot {

// A window's plot drawn to a size of its own: the same grid of 16 by 25
// lines, the same axis texts ("100" … "0" on the upper eleven lines, "5" …
// "20" and "kHz" below), the live trace and the overlays with their legend,
// stretched over any width and height. Like the window's plot it uses a pen
// of one pixel (round(ratio) device pixels), no antialiasing and the
// designed colours, and the trace lies over the axis texts. It spans what
// the window's plot spans, the grid and the trace's whole range, so that no
// trace is cut, and its levels read as that plot's axis reads them
// (PlotGeometry::levelScale()).
//
// Drawn into an image of the size given, at the device pixel ratio given; the
// grid and the texts are drawn once for each size and laid under every plot.
class ScaledPlot {
public:
    // Around the plotted area: the value texts on the left, the kHz texts
    // below.
    static constexpr int LeftMargin = 34;
    static constexpr int TopMargin = 8;
    static constexpr int RightMargin = 12;
    static constexpr int BottomMargin = 26;

    explicit ScaledPlot(PlotGeometry geometry);

    const PlotGeometry &geometry() const { return geometry_; }
    // The size at which the design's plot is drawn 1:1.
    QSize designSize() const;

    // The drawing's size and look; the texts in `font`, `textColour`, on `background`.
    void setSize(QSize size, qreal devicePixelRatio);
    void setLook(const QFont &font, QColor textColour, QColor background);
    QSize size() const { return size_; }
    qreal devicePixelRatio() const { return ratio_; }

    // Draws the plot of `samples` with `overlays` over the grid; without a
    // plot (`samples` null) the grid and the axis texts alone.
    void draw(const capture::SampleArray *samples, const PlotOverlays &overlays);
    const QImage &image() const { return image_; }

    // Where the grid's lines lie, in the drawing's (logical) pixels: the
    // top left and the bottom right line.
    QRect gridRect() const;
    // The trace point nearest to x, 1 to 510; 0 beside the grid.
    int sampleAt(int x) const;
    // Where sample k (0 to 510) is drawn across, and where a value (the
    // plot's height, sampleValue()) is drawn down, in the drawing's pixels.
    double xOfPoint(int k) const;
    double yOfValue(double value) const;
    // Where horizontal line i (0 to 15) and vertical line j (0 to 24) lie.
    double yOfLine(int i) const;
    double xOfLine(int j) const;

private:
    // A design point, from the plot's client area, in device pixels.
    QPoint toDevice(double designX, double designY) const;
    int penWidth() const;
    void drawBackground();

    PlotGeometry geometry_;
    QRect designArea_; // the window's plot area, in its client pixels
    QSize size_;
    qreal ratio_ = 1;
    QFont font_;
    QColor textColour_ = Qt::black;
    QColor background_ = Qt::white;
    QImage backgroundImage_; // the texts and the grid
    QImage image_;
};

} // namespace plot
