#pragma once

#include <QImage>
#include <QLine>
#include <QRect>
#include <QRegion>

#include <vector>

namespace plot {

// What a plot drew over its grid, column strip by column strip of the layer:
// in each strip, the rows from the highest to the lowest pixel drawn. The
// next plot puts back only those rows from the grid, and the window repaints
// only them and what the new plot draws, instead of the whole plot area: a
// trace that runs along the noise covers a small part of it.
class CoveredStrips {
public:
    static constexpr int StripWidth = 32;

    // Strips across `area` (layer pixels); nothing covered.
    explicit CoveredStrips(QRect area = QRect());

    // Adds what `lines` may set with a pen of `penWidth` pixels, and a rect.
    void addLines(const QLine *lines, int count, int penWidth);
    void add(const QRect &rect);

    bool isEmpty() const;
    // One rect a covered strip, left to right.
    std::vector<QRect> rects() const;
    // The strips covered here or in `other`, a rect each spanning both.
    QRegion unitedWith(const CoveredStrips &other) const;

    // Copies the covered rows of every strip from `from` into `to` (images
    // of the same size and 32-bit format).
    void restore(QImage &to, const QImage &from) const;

private:
    void addSpan(int left, int right, int top, int bottom);

    QRect area_;
    std::vector<QRect> strips_; // one per StripWidth columns of area_, empty where nothing was drawn
};

} // namespace plot
