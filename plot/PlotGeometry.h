#pragma once

#include "capture/LevelScale.h"
#include "capture/Samples.h"

#include <QLine>
#include <QPoint>
#include <QRect>

#include <cstdint>

namespace plot {

// Pixels per sample unit on the vertical axis.
inline constexpr double PlotScale = 128.0 / 95;

// Where the grid lines and the trace points of a plot lie, in pixels of the
// window's client area. The grid spans 1024 pixels right of x 40: 16
// horizontal lines 10 sample units apart and 25 vertical lines 1 kHz apart.
// The trace runs through samples 1 to 510, 2 pixels apart on x. Each program
// gives its own grid top and trace zero level.
class PlotGeometry {
public:
    static constexpr int GridLeft = 40;
    static constexpr int GridWidth = 1024;
    static constexpr int GridRight = GridLeft + GridWidth;
    static constexpr int HorizontalLineCount = 16;
    static constexpr int VerticalLineCount = 25;
    static constexpr int TraceSampleCount = 510;
    static constexpr int TraceStep = 2;
    static constexpr int MaxHeight = 171; // h(7Fh) and h(80h) in size
    // What the axis label on horizontal line 0 reads; each line lower reads
    // ten less, down to "0" on line 10.
    static constexpr int TopLineLevel = 100;

    PlotGeometry(int gridTop, int zeroLevel)
        : gridTop_(gridTop)
        , zeroLevel_(zeroLevel)
    {}

    int gridTop() const { return gridTop_; }
    int gridBottom() const { return gridTop_ + gridHeight(); }
    int zeroLevel() const { return zeroLevel_; }
    // The grid's lines, from the top left corner to the bottom right one.
    QRect gridRect() const;
    // What a plot may draw on: the grid and the trace's whole range.
    QRect plotArea() const;
    // The numbers this plot's axis labels read at a sample's height, to the
    // nearest unit.
    capture::LevelScale levelScale() const;

    // h(s): how far below the zero level sample s plots (negative: above).
    // 00h..7Fh count as 0..-127, 80h..FFh as 127..0.
    static int sampleHeight(std::uint8_t sample);
    // Offset of horizontal line i (0..15) below the grid top.
    static int horizontalLineOffset(int i);
    // Offset of vertical line j (0..24) right of the grid's left edge.
    static int verticalLineOffset(int j);
    static int gridHeight() { return horizontalLineOffset(HorizontalLineCount - 1); }

    QLine horizontalLine(int i) const;
    QLine verticalLine(int j) const;
    // P0 lies level with P1; Pk (k = 1..510) plots Samples[k].
    QPoint tracePoint(int k, const capture::SampleArray &samples) const;

private:
    int gridTop_;
    int zeroLevel_;
};

} // namespace plot
