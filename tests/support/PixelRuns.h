#pragma once

#include <QImage>
#include <QList>
#include <QPoint>

#include <utility>

// The runs of `colour` (alpha ignored) along a line of pixels from `from`,
// `step` at a time, for `count` pixels or, with count < 0, to the image's
// edge: (start, length) pairs in the coordinate the step moves along.
inline QList<std::pair<int, int>> runsOf(QRgb colour, const QImage &image, QPoint from, QPoint step, int count = -1)
{
    QList<std::pair<int, int>> runs;
    QPoint p = from;
    for (int n = 0; (count < 0 || n < count) && image.rect().contains(p); ++n, p += step) {
        if ((image.pixel(p) | 0xFF000000u) != (colour | 0xFF000000u))
            continue;
        const int at = step.x() ? p.x() : p.y();
        if (!runs.isEmpty() && runs.last().first + runs.last().second == at)
            ++runs.last().second;
        else
            runs.append({at, 1});
    }
    return runs;
}
