#pragma once

#include "capture/Samples.h"

#include <cstdint>

namespace capture {

// The numbers a signal's level is read in, higher for a stronger signal:
// those of a plot's vertical axis, whose labels read "100" on the grid's top
// line down to "0" ten lines lower, one unit a sample value. A sample's value
// (sampleValue) grows the other way, downward with the plot's height, so
// level = levelOfZeroValue - value.
//
// Each window's axis stands at its own height above the trace's zero level,
// so each window reads a sample on a scale of its own (PlotGeometry); files
// read it on one scale whichever program wrote them, fileScale().
class LevelScale {
public:
    // The level that value 0 (samples 00h and FFh) reads as.
    explicit constexpr LevelScale(int levelOfZeroValue)
        : levelOfZeroValue_(levelOfZeroValue)
    {}

    // The files' `level`: the console's axis, where value 0 lies 30 pixels
    // (22.3 units) below the line labelled "100", to the nearest unit.
    static constexpr LevelScale fileScale() { return LevelScale(78); }

    constexpr int levelOfZeroValue() const { return levelOfZeroValue_; }

    constexpr int level(std::uint8_t sample) const { return levelOfValue(sampleValue(sample)); }
    constexpr int levelOfValue(int value) const { return levelOfZeroValue_ - value; }
    // A mean of values reads as the mean of their levels.
    constexpr double levelOfValue(double value) const { return levelOfZeroValue_ - value; }
    constexpr int valueOfLevel(int level) const { return levelOfZeroValue_ - level; }
    constexpr double valueOfLevel(double level) const { return levelOfZeroValue_ - level; }

    constexpr bool operator==(const LevelScale &) const = default;

private:
    int levelOfZeroValue_;
};

} // namespace capture
