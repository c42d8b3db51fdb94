#pragma once

#include "capture/LevelScale.h"
#include "plot/WaterfallHistory.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace plot {

// A waterfall history drawn at a given size: one pixel line per capture,
// the newest at the top, as many as fit (older ones show when the size
// grows); across, 0 to 24 kHz as on the plot's axis, each column showing the
// sample nearest to its middle. Lines are kept in a ring: a new capture draws
// one line, the rest stays. The image is never larger than the size asked for.
class WaterfallImage {
public:
    // What lies under a point of the image.
    struct Reading {
        int index = 0; // the sample, 1..510
        double kHz = 0; // where the plot's axis puts it, as in the CSV
        int value = 0; // the signed value, as in the CSV's `value`
        qint64 msecsSinceEpoch = 0; // the capture's clock time
    };

    static constexpr QRgb EmptyColour = 0xFF000000; // lines no capture has reached

    explicit WaterfallImage(const WaterfallHistory &history);

    const WaterfallHistory &history() const { return history_; }

    // Draws every line again at `size` (empty: nothing is held).
    void setSize(QSize size);
    QSize size() const { return image_.size(); }
    // Takes the rows added to the history since the last call: the newest
    // lines are drawn, the older ones move down a line each.
    void update();
    // How many rows the history has that update() has not taken yet.
    quint64 rowsBehind() const { return history_.added() - drawnUpTo_; }

    // Draws the lines with the newest at `topLeft`; only those that meet
    // `exposed` (in the painter's coordinates) where one is given.
    void paint(QPainter &painter, QPoint topLeft, const QRect &exposed = QRect()) const;
    // The lines in order, newest at the top, as paint() shows them.
    QImage toImage() const;

    // The sample column `x` shows in an image `width` wide.
    static int sampleIndexAt(int x, int width);
    // The capture shown at `y` of the image; nothing below the oldest
    // row and outside the image.
    std::optional<int> ageAt(int y) const;
    std::optional<Reading> readingAt(QPoint point) const;
    // "5.250000 kHz  118  17:42:05": the level read on `scale`, the time in
    // the local time.
    static QString readoutText(const Reading &reading, const capture::LevelScale &scale);

    // The image's pixels (and the column table) in memory.
    std::size_t bytesHeld() const;

private:
    void drawLine(int ringLine, int age);
    int ringLineOf(int y) const { return (top_ + y) % image_.height(); }

    const WaterfallHistory &history_;
    QImage image_;
    std::vector<int> columnSample_;
    int top_ = 0; // ring line shown at the top
    quint64 drawnUpTo_ = 0; // history().added() when last drawn
};

} // namespace plot
