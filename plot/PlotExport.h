#pragma once

#include "plot/SpectrumPlot.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

namespace spectrum {

// The last plot as the window shows it, in the device pixels it was drawn
// at: the plot's layer over the window's background colour. Client point p
// lies at p * devicePixelRatio - layerOrigin in it.
QImage plotImage(const SpectrumPlot &plot, QColor background);

// The samples of the last plot, one line each for the samples the trace runs
// through: "index,value,level", the level being how many pixels above the
// zero level the point was plotted (negative: below).
QByteArray plotCsv(const SpectrumPlot &plot);

} // namespace spectrum
