/*
 * Turns line numbers and sample bytes into pixel positions, with y growing downwards. The static
 * functions round the offsets, and the members add the plot's own grid top or zero level to them.
 */
#include "plot/PlotGeometry.h"

#include <algorithm>
#include <cmath>

namespace plot {

namespace {
constexpr int SampleUnitsPerHorizontalLine = 10;

// None of the plot's quantities ever lies halfway between two integers, so
// the rule for halves never matters.
int roundToNearest(double value)
{
    return int(std::lround(value));
}
} // namespace

// Sample 7Fh has value -127 and gives -171, above the zero level; 80h gives 171, below it.
int PlotGeometry::sampleHeight(std::uint8_t sample)
{
    return roundToNearest(capture::sampleValue(sample) * PlotScale);
}

int PlotGeometry::horizontalLineOffset(int i)
{
    return roundToNearest(i * SampleUnitsPerHorizontalLine * PlotScale);
}

int PlotGeometry::verticalLineOffset(int j)
{
    return roundToNearest(double(j) * GridWidth / (VerticalLineCount - 1));
}

QRect PlotGeometry::gridRect() const
{
    return QRect(QPoint(GridLeft, gridTop_), QPoint(GridRight, gridBottom()));
}

QRect PlotGeometry::plotArea() const
{
    const int top = std::min(gridTop_, zeroLevel_ - MaxHeight);
    const int bottom = std::max(gridBottom(), zeroLevel_ + MaxHeight);
    return QRect(QPoint(GridLeft, top), QPoint(GridRight, bottom));
}

// With the zero level 135 pixels below the grid top, 100 - 135 / PlotScale is -0.2, so the scale
// is built with 0.
capture::LevelScale PlotGeometry::levelScale() const
{
    return capture::LevelScale(roundToNearest(TopLineLevel - (zeroLevel_ - gridTop_) / PlotScale));
}

QLine PlotGeometry::horizontalLine(int i) const
{
    const int y = gridTop_ + horizontalLineOffset(i);
    return QLine(GridLeft, y, GridRight, y);
}

QLine PlotGeometry::verticalLine(int j) const
{
    const int x = GridLeft + verticalLineOffset(j);
    return QLine(x, gridTop_, x, gridBottom());
}

QPoint PlotGeometry::tracePoint(int k, const capture::SampleArray &samples) const
{
    const int index = k == 0 ? 1 : k;
    return QPoint(GridLeft + TraceStep * k, zeroLevel_ + sampleHeight(samples[std::size_t(index)]));
}

} // namespace plot
