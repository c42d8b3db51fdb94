/*
 * Turns a waterfall history into pixels and keeps them in an image whose lines form a ring
 * starting at top_. setSize() redraws every line from the history, while update() draws the rows
 * added since drawnUpTo_ by stepping top_ back. paint() undoes the ring order when it copies to
 * the screen, and toImage() goes through paint() for the same result. The point readings use
 * columnSample_, the same table the drawing uses, so a readout names the sample its column shows.
 */
#include "plot/WaterfallImage.h"

#include "capture/SampleTable.h"
#include "plot/ColourMap.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plot {

WaterfallImage::WaterfallImage(const WaterfallHistory &history)
    : history_(history)
{}

// The half moves x to the column's middle: with a width of 256, column 10 gives 10.5 * 2 = 21. The
// clamp matters at the edges, where rounding can reach 0 or 512. `width` must not be 0.
int WaterfallImage::sampleIndexAt(int x, int width)
{
    // Sample k lies at k / 512 of the axis' width, as on the plot.
    const int index = int(std::lround((x + 0.5) * 512.0 / width));
    return std::clamp(index, 1, int(PlotGeometry::TraceSampleCount));
}

void WaterfallImage::setSize(QSize size)
{
    if (size.isEmpty()) {
        image_ = QImage();
        columnSample_ = {};
        // With no image there is nothing to catch up on, so the history counts as taken and
        // rowsBehind() gives 0. A later setSize() reads the rows from the history again.
        drawnUpTo_ = history_.added();
        return;
    }
    // At an unchanged size the pixels and the column table are reused, which is what update()
    // relies on for a full redraw.
    if (size != image_.size()) {
        image_ = QImage(size, QImage::Format_RGB32);
        columnSample_.assign(std::size_t(size.width()), 0);
        for (int x = 0; x < size.width(); ++x)
            columnSample_[std::size_t(x)] = sampleIndexAt(x, size.width());
    }
    top_ = 0;
    for (int y = 0; y < image_.height(); ++y)
        drawLine(y, y);
    drawnUpTo_ = history_.added();
}

void WaterfallImage::update()
{
    if (image_.isNull()) {
        drawnUpTo_ = history_.added();
        return;
    }
    const quint64 fresh = history_.added() - drawnUpTo_;
    // When every line would be replaced, a full redraw costs no more. It also keeps `fresh` below
    // the height, so the cast to int below cannot overflow.
    if (fresh >= quint64(image_.height())) {
        setSize(image_.size());
        return;
    }
    // Each fresh row takes the ring line above the top: the bottom line.
    for (int age = int(fresh) - 1; age >= 0; --age) {
        top_ = (top_ + image_.height() - 1) % image_.height();
        drawLine(top_, age);
    }
    drawnUpTo_ = history_.added();
}

void WaterfallImage::drawLine(int ringLine, int age)
{
    auto *line = reinterpret_cast<QRgb *>(image_.scanLine(ringLine));
    if (age >= history_.size()) {
        std::fill_n(line, image_.width(), EmptyColour);
        return;
    }
    // Sample indices count from 1 and the row's bytes from 0, hence the - 1 below. A byte cannot
    // exceed the 256 entries of the colour table.
    const std::uint8_t *row = history_.row(age);
    const std::array<QRgb, 256> &colours = ColourMap::sampleColours();
    for (std::size_t x = 0; x < columnSample_.size(); ++x)
        line[x] = colours[row[columnSample_[x] - 1]];
}

void WaterfallImage::paint(QPainter &painter, QPoint topLeft, const QRect &exposed) const
{
    if (image_.isNull())
        return;
    QRect shown(QPoint(0, 0), image_.size());
    if (!exposed.isNull())
        shown &= exposed.translated(-topLeft);
    if (shown.isEmpty())
        return;
    // Displayed line y lies at ring line (top_ + y) mod height: at most two
    // runs of ring lines, the second from ring line 0.
    const int wrapAt = image_.height() - top_; // the first displayed line from ring line 0
    const int firstEnd = std::min(shown.bottom() + 1, wrapAt);
    if (shown.top() < firstEnd)
        painter.drawImage(topLeft + shown.topLeft(), image_,
                          QRect(shown.left(), top_ + shown.top(), shown.width(), firstEnd - shown.top()));
    const int secondStart = std::max(shown.top(), wrapAt);
    if (secondStart <= shown.bottom())
        painter.drawImage(topLeft + QPoint(shown.left(), secondStart), image_,
                          QRect(shown.left(), secondStart - wrapAt, shown.width(), shown.bottom() + 1 - secondStart));
}

QImage WaterfallImage::toImage() const
{
    QImage ordered(image_.size(), QImage::Format_RGB32);
    if (ordered.isNull())
        return ordered;
    QPainter painter(&ordered);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    paint(painter, QPoint(0, 0));
    return ordered;
}

// The displayed line number is itself the age, which matches the pixels when rowsBehind() is 0.
std::optional<int> WaterfallImage::ageAt(int y) const
{
    if (y < 0 || y >= image_.height() || y >= history_.size())
        return std::nullopt;
    return y;
}

std::optional<WaterfallImage::Reading> WaterfallImage::readingAt(QPoint point) const
{
    if (point.x() < 0 || point.x() >= image_.width())
        return std::nullopt;
    const std::optional<int> age = ageAt(point.y());
    if (!age)
        return std::nullopt;
    Reading reading;
    reading.index = columnSample_[std::size_t(point.x())];
    reading.kHz = reading.index * capture::SampleTable::KilohertzPerSample;
    reading.value = capture::sampleValue(history_.sample(*age, reading.index));
    reading.msecsSinceEpoch = history_.time(*age);
    return reading;
}

QString WaterfallImage::readoutText(const Reading &reading, const capture::LevelScale &scale)
{
    const QString time = QDateTime::fromMSecsSinceEpoch(reading.msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss"));
    return QStringLiteral("%1 kHz  %2  %3")
        .arg(QString::fromLatin1(capture::SampleTable::kilohertzText(reading.index)))
        .arg(scale.levelOfValue(reading.value))
        .arg(time);
}

// The table counts by capacity, since a vector may hold more storage than it has elements.
std::size_t WaterfallImage::bytesHeld() const
{
    return std::size_t(image_.sizeInBytes()) + columnSample_.capacity() * sizeof(int);
}

} // namespace plot
