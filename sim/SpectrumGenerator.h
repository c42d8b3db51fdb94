#pragma once

#include <QByteArray>

#include <cstdint>
#include <random>

namespace sim {

// The spectrum a receiver in analyzer mode reports: a noise floor near the
// bottom of the plot and a few carriers that drift slowly over the band.
//
// A sample byte s stands for the signed value v(s): -s for 00h..7Fh and
// 255 - s for 80h..FFh; the plot draws positive values below its zero level.
// Every value made here lies within [LowestValue, HighestValue], which keeps
// the trace inside the grid of both programs, and no sample is ever 03h, the
// first byte of the sync marker, so no run of samples can form a marker.
class SpectrumGenerator {
public:
    static constexpr int LowestValue = -20; // the strongest carrier's peak
    static constexpr int HighestValue = 110; // the noise floor's deepest dip
    static constexpr int FloorValue = 100; // the middle of the noise floor
    static constexpr std::uint8_t MarkerStart = 0x03;

    explicit SpectrumGenerator(int sampleCount = 512, std::uint32_t seed = 1);

    int sampleCount() const { return sampleCount_; }

    // One frame's samples as the spectrum stands `seconds` after the start.
    // The noise differs from call to call; the carriers follow the time.
    QByteArray samples(double seconds);

    // The sample byte for the signed value v (clamped to -127..127); 03h is
    // never returned: its value -3 is sent as 04h (-4).
    static std::uint8_t sampleFor(int value);
    // The signed value of a sample byte.
    static int valueOf(std::uint8_t sample);

private:
    double carrierDepth(double position, double seconds) const;

    int sampleCount_;
    std::mt19937 noise_;
};

} // namespace sim
