/*
 * Keeps the legend as a cropped image and blends it over each layer it is given. The image is
 * drawn anew only when something it is compared by has changed since the last drawing.
 */
#include "plot/PlotLegend.h"

#include <QPainter>

namespace plot {

QRect PlotLegend::draw(QImage &layer, const PlotGeometry &geometry, const std::vector<OverlayTrace> &traces,
                       const QFont &font, const LayerMapping &toLayer, qreal ratio)
{
    if (traces.empty())
        return QRect();
    std::vector<Entry> entries;
    for (const OverlayTrace &trace : traces)
        entries.push_back({trace.colour, trace.name});
    // The mapping itself is not compared; where it puts the grid's corner stands for it.
    const QPoint corner = toLayer(QPoint(PlotGeometry::GridLeft, geometry.gridTop()));
    if (entries != entries_ || font != font_ || ratio != ratio_ || corner != corner_ || layer.size() != layerSize_) {
        QImage scratch(layer.size(), QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Cut to the layer, so that box_ and the copied image have the same size.
        box_ = drawLegend(painter, geometry, traces, font, toLayer, ratio) & scratch.rect();
        painter.end();
        image_ = scratch.copy(box_);
        entries_ = std::move(entries);
        font_ = font;
        ratio_ = ratio;
        corner_ = corner;
        layerSize_ = layer.size();
    }
    QPainter painter(&layer);
    painter.drawImage(box_.topLeft(), image_);
    return box_;
}

} // namespace plot
