#pragma once

#include "capture/Samples.h"

#include <QRgb>

#include <array>
#include <cstdint>

namespace plot {

// Signal levels as colours for the waterfall: a perceptual map (viridis) from
// dark violet at the weakest through blue and green to yellow at the
// strongest, its lightness rising all the way, so that a stronger signal
// always looks brighter, in grey print too.
//
// The map spans the plot's whole range: a sample's rise is how far above the
// bottom of that range the plot draws it, 0 for value 127 (sample 80h) to
// MaxRise for value -127 (sample 7Fh), that is 127 - value. A carrier that
// the plot shows below its zero level still stands out from the noise around
// it. A rise is no level: a window marks the map in its axis's numbers
// (LevelScale).
class ColourMap {
public:
    static constexpr int Size = 256;
    static constexpr int MaxRise = 254;

    // Entry 0 (weakest) to Size - 1 (strongest); indices outside are clamped.
    static QRgb colour(int index);
    // The entry a rise takes: 0..MaxRise over the whole map.
    static int indexOfRise(int rise);
    static constexpr int riseOfValue(int value) { return 127 - value; }
    static int riseOf(std::uint8_t sample) { return riseOfValue(capture::sampleValue(sample)); }
    // The colour of each sample byte, for drawing rows.
    static const std::array<QRgb, 256> &sampleColours();
};

} // namespace plot
