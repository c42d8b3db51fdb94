#pragma once

#include "plot/SpectrumPlot.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <cstdint>

namespace plot {

// The samples of the last plot as CSV, in the columns of `km40ctl capture
// --csv` (SampleTable): the header line, then one row for each sample the
// trace runs through (indices 1 to 510), all of frame 1, with the status
// bytes that stood in front of the plotted frame's marker.
QByteArray plotSamplesCsv(const SpectrumPlot &plot, std::uint8_t jumperByte, std::uint8_t buttonByte);

// "km40-spectrum-20261216-174501.png" for `suffix` "png" at that time.
QString exportFileName(const QDateTime &time, const QString &suffix);

// The picture's caption: "km40-monitor · COM3 · 16.12.2026 17:45:01", the
// model after the port where one is given.
QString exportCaption(const QString &program, const QString &port, const QString &model, const QDateTime &time);

// `image` as PNG file contents; false with "fileName: reason" in `error`
// when the encoder fails.
bool encodePng(const QImage &image, const QString &fileName, QByteArray *png, QString *error);

} // namespace plot
