#pragma once

#include "capture/TraceStatistics.h"
#include "plot/PlotGeometry.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QLine>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QPainter;

namespace plot {

// A trace drawn beside the live one: held or averaged values, or a trace
// kept for comparison. `name` goes into the legend and the readout, `column`
// names it in the sample export; values show with `decimals` places.
struct OverlayTrace {
    QRgb colour = 0;
    QString name;
    QByteArray column;
    capture::TraceValues values{};
    int decimals = 0;
};

// What a plot draws besides its grid and live trace: `under` before the live
// trace, `over` after it, and a legend naming them all in the grid's top
// left corner. Empty: the plot is the live trace alone.
struct PlotOverlays {
    static constexpr QRgb MaximumColour = 0xFFDC0000; // red
    static constexpr QRgb MinimumColour = 0xFF0000E6; // blue
    static constexpr QRgb MeanColour = 0xFFFF8C00; // dark orange
    static constexpr QRgb ReferenceColour = 0xFF96AAC8; // light grey-blue

    std::vector<OverlayTrace> under;
    std::vector<OverlayTrace> over;
    QFont legendFont;

    bool isEmpty() const { return under.empty() && over.empty(); }
    // Every trace, those under the live one first.
    std::vector<OverlayTrace> all() const;
};

// Where point k (0 to 510) of an overlay lies, in design pixels: like the
// live trace's points, the height being round(value × PlotScale).
QPoint overlayPoint(const PlotGeometry &geometry, int k, const capture::TraceValues &values);

// Maps a design point to a layer's device pixels.
using LayerMapping = std::function<QPoint(QPoint)>;

// The trace's segments in layer pixels, drawn one by one as the live
// trace's are.
using TraceSegments = std::array<QLine, PlotGeometry::TraceSampleCount>;
TraceSegments overlaySegments(const PlotGeometry &geometry, const OverlayTrace &trace, const LayerMapping &toLayer);

// Draws the legend of `traces` at the grid's top left corner, at `ratio`
// device pixels to a design pixel; returns the layer pixels it covers.
QRect drawLegend(QPainter &painter, const PlotGeometry &geometry, const std::vector<OverlayTrace> &traces,
                 const QFont &font, const LayerMapping &toLayer, qreal ratio);

} // namespace plot
