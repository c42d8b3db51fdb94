#pragma once

#include "capture/Samples.h"

#include <QRgb>

#include <array>
#include <cstdint>

namespace spectrum {

// Levels as colours for the waterfall: a perceptual map (viridis) from dark
// violet at the lowest level through blue and green to yellow at the
// highest, its lightness rising all the way, so that a stronger signal always
// looks brighter, in grey print too.
//
// A sample's level is how many units above the plot's zero level it lies,
// the plot's vertical axis (0 to 127, -value of the samples' CSV). Samples
// that plot below the zero level take the lowest colour.
class ColourMap {
public:
    static constexpr int Size = 256;
    static constexpr int MaxLevel = 127;

    // Entry 0 (lowest) to Size - 1 (highest); indices outside are clamped.
    static QRgb colour(int index);
    // The entry a level takes: 0..MaxLevel over the whole map.
    static int indexOfLevel(int level);
    static int levelOf(std::uint8_t sample) { return -sampleValue(sample); }
    // The colour of each sample byte, for drawing rows.
    static const std::array<QRgb, 256> &sampleColours();
};

} // namespace spectrum
