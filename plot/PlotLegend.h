#pragma once

#include "plot/TraceOverlay.h"

#include <QFont>
#include <QImage>
#include <QRect>

#include <vector>

namespace plot {

// The overlays' legend of a plot, laid out and drawn once into an image of
// its own while its names, colours, font and place stay, then laid over
// every plot: the same pixels as drawLegend() draws there, without laying
// out its texts for each capture.
class PlotLegend {
public:
    // Lays the legend of `traces` over `layer`; returns the layer pixels it
    // covers (none without traces).
    QRect draw(QImage &layer, const PlotGeometry &geometry, const std::vector<OverlayTrace> &traces, const QFont &font,
               const LayerMapping &toLayer, qreal ratio);

private:
    struct Entry {
        QRgb colour = 0;
        QString name;
        bool operator==(const Entry &) const = default;
    };

    std::vector<Entry> entries_;
    QFont font_;
    qreal ratio_ = 0;
    QPoint corner_;
    QSize layerSize_;
    QImage image_;
    QRect box_; // in layer pixels
};

} // namespace plot
