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
// A sample's level is how high the plot draws it: 0 at the bottom of its
// range (value 127, sample 80h) to MaxLevel at the top (value -127, sample
// 7Fh), that is 127 - value of the samples' CSV. The whole range counts: a
// carrier that the plot shows below its zero level still stands out from
// the noise around it.
class ColourMap {
public:
    static constexpr int Size = 256;
    static constexpr int MaxLevel = 254;

    // Entry 0 (lowest) to Size - 1 (highest); indices outside are clamped.
    static QRgb colour(int index);
    // The entry a level takes: 0..MaxLevel over the whole map.
    static int indexOfLevel(int level);
    static int levelOf(std::uint8_t sample) { return 127 - sampleValue(sample); }
    // The colour of each sample byte, for drawing rows.
    static const std::array<QRgb, 256> &sampleColours();
};

} // namespace spectrum
