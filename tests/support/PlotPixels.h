#pragma once

#include <QImage>

// The plot's colours: the grid and its frame grey, the trace green.
constexpr QRgb Grey = qRgb(128, 128, 128);
constexpr QRgb Green = qRgb(0, 128, 0);

// The colour at (x, y) with the alpha ignored, as a window shows it.
inline QRgb pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}
