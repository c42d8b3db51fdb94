#pragma once

#include <QImage>
#include <QLine>
#include <QPen>
#include <QRect>

#include <unordered_map>
#include <vector>

namespace plot {

// Straight segments drawn with an aliased solid pen, the painter's pixels to
// the last one at a fraction of the painter's cost. A segment's pixels
// depend only on its shape (how far it runs across and down) as long as its
// ends lie on whole pixels, and a trace of 510 segments has only a few
// hundred shapes: the painter draws each shape once onto a scratch image,
// and from then on that shape's pixels are set straight into the target.
// Segments that reach past the target's edge, and any shape whose pixels
// are not all opaque, are left to the painter.
class LineStamps {
public:
    // A pen of `penWidth` device pixels with square caps.
    explicit LineStamps(int penWidth);

    // Draws `lines` in `colour` onto `image` (32 bits a pixel), as a
    // painter's drawLines() with the pen would over what is there. Returns
    // the pixels that may have changed, in the image's coordinates.
    QRect draw(QImage &image, const QLine *lines, int count, QRgb colour);

    int penWidth() const { return pen_.width(); }
    // Shapes learnt so far.
    std::size_t shapeCount() const { return stamps_.size(); }
    // Segments drawn by the painter so far, not set pixel by pixel.
    std::size_t segmentsLeftToPainter() const { return leftToPainter_; }

private:
    struct Stamp {
        // Offsets from the segment's start of every pixel the pen sets.
        std::vector<QPoint> pixels;
        QRect bounds; // of `pixels`
        bool exact = true; // every pixel set fully
    };

    const Stamp &stampFor(QPoint step);
    QRect drawWithPainter(QImage &image, const QLine *lines, int count, QRgb colour);

    QPen pen_;
    std::unordered_map<quint64, Stamp> stamps_;
    std::vector<const Stamp *> placed_; // the current draw's, segment by segment
    std::size_t leftToPainter_ = 0;
};

} // namespace plot
