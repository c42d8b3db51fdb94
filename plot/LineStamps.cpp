/*
 * Draws a batch of segments by looking up each one's pixel offsets in a cache and writing the
 * colour at those places. draw() checks the whole batch before it writes a pixel, noting each
 * segment's stamp in placed_; one segment that fails the check sends the batch to
 * drawWithPainter(). stampFor() renders a missing shape once, with the pen set up in the
 * constructor. Stamps are not dropped, so the cache grows with the number of different shapes.
 */
#include "plot/LineStamps.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace plot {

namespace {
// Packs the signed step into one key, x in the upper half. The cast to 32 bits first keeps a
// negative y from filling the upper half with sign bits. A step and its reverse get different
// keys, as offsets count from the segment's start.
quint64 shapeKey(QPoint step)
{
    return (quint64(quint32(step.x())) << 32) | quint32(step.y());
}

// The pixels from one end to the other, both included.
QRect endsOf(const QLine &line)
{
    return QRect(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())),
                 QPoint(std::max(line.x1(), line.x2()), std::max(line.y1(), line.y2())));
}

bool isDirectTarget(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32
        || image.format() == QImage::Format_ARGB32;
}
} // namespace

LineStamps::LineStamps(int penWidth)
{
    pen_.setWidth(penWidth);
    pen_.setCapStyle(Qt::SquareCap);
    pen_.setColor(Qt::white);
}

const LineStamps::Stamp &LineStamps::stampFor(QPoint step)
{
    const quint64 key = shapeKey(step);
    if (const auto found = stamps_.find(key); found != stamps_.end())
        return found->second;

    // Room for the caps and the pen's width around the segment.
    const int pad = 2 * pen_.width() + 2;
    // Places the start so that the segment fits whichever way it runs: with pen width 1 (pad 4)
    // and step (2, -3) it starts at (4, 7), ends at (6, 4), and the scratch image is 11 by 12.
    const QPoint from(pad + std::max(0, -step.x()), pad + std::max(0, -step.y()));
    QImage scratch(QSize(std::abs(step.x()) + 2 * pad + 1, std::abs(step.y()) + 2 * pad + 1),
                   QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        // The block ends the painter before the scratch pixels are read.
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen_);
        const QLine segment(from, from + step);
        painter.drawLines(&segment, 1);
    }
    Stamp stamp;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                continue;
            stamp.exact = stamp.exact && alpha == 255;
            const QPoint offset = QPoint(x, y) - from;
            stamp.pixels.push_back(offset);
            stamp.bounds |= QRect(offset, QSize(1, 1));
        }
    }
    // References to elements of an unordered_map survive later insertions, so the pointers draw()
    // collects stay valid while further shapes are learnt.
    return stamps_.emplace(key, std::move(stamp)).first->second;
}

QRect LineStamps::draw(QImage &image, const QLine *lines, int count, QRgb colour)
{
    if (count <= 0)
        return QRect();
    // Setting a pixel replaces what is there, which equals painting over it only when the colour
    // is opaque.
    if (!isDirectTarget(image) || qAlpha(colour) != 255)
        return drawWithPainter(image, lines, count, colour);

    // Every stamp is checked first: a trace that needs the painter for one
    // segment gets it for all, so that its segments keep their order.
    const QRect room = image.rect();
    QRect reach;
    placed_.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Nothing is learnt of a segment that runs off the image: its shape
        // could be of any size.
        if (!room.contains(endsOf(lines[i])))
            return drawWithPainter(image, lines, count, colour);
        const Stamp &stamp = stampFor(lines[i].p2() - lines[i].p1());
        const QRect placed = stamp.bounds.translated(lines[i].p1());
        if (!stamp.exact || !room.contains(placed))
            return drawWithPainter(image, lines, count, colour);
        placed_[std::size_t(i)] = &stamp;
        reach |= placed;
    }

    // Taken once, as bits() detaches an image that shares its pixels; the writes below need no
    // bounds test, since every placed stamp was found to lie inside the image.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int i = 0; i < count; ++i) {
        const QPoint start = lines[i].p1();
        for (const QPoint &offset : placed_[std::size_t(i)]->pixels) {
            auto *row = reinterpret_cast<QRgb *>(bits + qsizetype(start.y() + offset.y()) * stride);
            row[start.x() + offset.x()] = colour;
        }
    }
    return reach;
}

QRect LineStamps::drawWithPainter(QImage &image, const QLine *lines, int count, QRgb colour)
{
    // Counts the whole batch, also the segments whose stamps would have fitted.
    leftToPainter_ += std::size_t(count);
    QPen pen = pen_;
    pen.setColor(QColor::fromRgba(colour));
    QRect reach;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(pen);
        painter.drawLines(lines, count);
    }
    for (int i = 0; i < count; ++i)
        reach |= endsOf(lines[i]);
    // Allows for caps and pen width without knowing the exact pixels: a pen of 2 adds 3 pixels on
    // each side, so the result can be larger than what changed.
    const int margin = pen_.width() + 1;
    return reach.adjusted(-margin, -margin, margin, margin) & image.rect();
}

} // namespace plot
