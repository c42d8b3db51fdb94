#pragma once

#include <QImage>
#include <QRect>

// How many pixels of `image` are `colour`, alpha included.
inline int pixelsOf(const QImage &image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

// A pixel of black text on the windows' light background, its edges'
// blending included.
inline bool isText(QRgb pixel)
{
    return qRed(pixel) < 96 && qGreen(pixel) < 96 && qBlue(pixel) < 96;
}

// How many pixels of text `rect` of `image` holds.
inline int textPixels(const QImage &image, const QRect &rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += isText(image.pixel(x, y));
    return count;
}
