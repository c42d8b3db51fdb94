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

// Dark pixels (text, frame shadows, button edges) in a part of a window's
// picture; the part may reach past the picture.
inline int inkIn(const QImage &shot, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            count += qGray(shot.pixel(x, y)) < 100;
    return count;
}
