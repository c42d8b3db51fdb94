/*
 * Turns the current plot into exportable data: the rectangle that grid and trace can fill is cut
 * from the plot's layer into an opaque picture, and the samples become CSV text. Neither export
 * checks hasPlot(), so the window's handlers test it first.
 */
#include "spectrum/PlotExport.h"

#include <QPainter>

#include <algorithm>

namespace spectrum {

QRect plotArea(const PlotGeometry &geometry)
{
    const int top = std::min(geometry.gridTop(), geometry.zeroLevel() - PlotGeometry::MaxHeight);
    const int bottom = std::max(geometry.gridBottom(), geometry.zeroLevel() + PlotGeometry::MaxHeight);
    return QRect(QPoint(0, std::max(top, 0)), QPoint(PlotGeometry::GridRight, bottom));
}

QImage plotImage(const SpectrumPlot &plot, QColor background)
{
    const QRect area = plotArea(plot.geometry()).intersected(plot.layer().rect());
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.drawImage(QPoint(0, 0), plot.layer(), area);
    return image;
}

QByteArray plotCsv(const SpectrumPlot &plot)
{
    const PlotGeometry &geometry = plot.geometry();
    QByteArray csv("index,value,level\n");
    for (int k = 1; k <= PlotGeometry::TraceSampleCount; ++k) {
        // Screen y grows downward, so this order makes levels above zero positive: with the zero
        // level at 200, a point at y 150 gives 50.
        const int level = geometry.zeroLevel() - geometry.tracePoint(k, plot.samples()).y();
        csv += QByteArray::number(k) + ',' + QByteArray::number(plot.samples()[std::size_t(k)]) + ','
             + QByteArray::number(level) + '\n';
    }
    return csv;
}

} // namespace spectrum
