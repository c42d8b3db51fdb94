/*
 * Turns the last plot into an image or CSV text and leaves saving to the caller.
 */
#include "plot/PlotExport.h"

#include <QPainter>

namespace spectrum {

QImage plotImage(const SpectrumPlot &plot, QColor background)
{
    QImage image(plot.layer().size(), QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), plot.layer());
    }
    // Set after drawing: a ratio set earlier would scale the painter's coordinates.
    image.setDevicePixelRatio(plot.devicePixelRatio());
    return image;
}

QByteArray plotCsv(const SpectrumPlot &plot)
{
    const PlotGeometry &geometry = plot.geometry();
    QByteArray csv("index,value,level\n");
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        // y grows downwards, hence zero level minus y: a point at y 230 with zero level 240 gives
        // 10.
        const int level = geometry.zeroLevel() - geometry.tracePoint(k, plot.samples()).y();
        csv += QByteArray::number(k) + ',' + QByteArray::number(plot.samples()[std::size_t(k)]) + ','
            + QByteArray::number(level) + '\n';
    }
    return csv;
}

} // namespace spectrum
