#pragma once

#include "spectrum/SpectrumPlot.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

namespace spectrum {

// The part of the client area a plot covers: the grid and the furthest the
// trace can reach above and below it.
QRect plotArea(const PlotGeometry &geometry);

// The last plot as the window shows it: the plot area of the layer over the
// window's background colour.
QImage plotImage(const SpectrumPlot &plot, QColor background);

// The samples of the last plot, one line each for the samples the trace runs
// through: "index,value,level", the level being how many pixels above the
// zero level the point was plotted (negative: below).
QByteArray plotCsv(const SpectrumPlot &plot);

} // namespace spectrum
