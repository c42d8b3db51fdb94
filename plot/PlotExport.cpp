/*
 * Builds CSV text and PNG bytes in memory, and the file name and caption to go with them; writing
 * to disk is left to the caller. The functions keep no state and can be called in any order.
 */
#include "plot/PlotExport.h"

#include <QBuffer>
#include <QImageWriter>

#include "capture/SampleTable.h"

#include <QStringList>

namespace plot {

QByteArray plotSamplesCsv(const SpectrumPlot &plot, std::uint8_t jumperByte, std::uint8_t buttonByte)
{
    static_assert(capture::SampleTable::FirstIndex == 1
                      && capture::SampleTable::SamplesPerFrame == PlotGeometry::TraceSampleCount,
                  "a frame's rows are the samples the trace runs through");
    return capture::SampleTable::headerLine()
        + capture::SampleTable::frameRows(1, plot.samples(), jumperByte, buttonByte);
}

// The name resolves to one second, so two exports with the same suffix within a second get the
// same name.
QString exportFileName(const QDateTime &time, const QString &suffix)
{
    return QStringLiteral("km40-spectrum-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + u'.' + suffix;
}

QString exportCaption(const QString &program, const QString &port, const QString &model, const QDateTime &time)
{
    // An empty port or model is left out together with its separator.
    QStringList parts{program};
    if (!port.isEmpty())
        parts << port;
    if (!model.isEmpty())
        parts << model;
    parts << time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return parts.join(QStringLiteral(" · "));
}

bool encodePng(const QImage &image, const QString &fileName, QByteArray *png, QString *error)
{
    // `png` is emptied on every call, while `error` is written only on failure, so the return
    // value tells whether to read it.
    png->clear();
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter encoder(&buffer, "PNG");
    if (encoder.write(image))
        return true;
    *error = QStringLiteral("%1: %2").arg(fileName, encoder.errorString());
    return false;
}

} // namespace plot
