#include "sim/SpectrumGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sim {

namespace {

// A carrier: where it sits (as a fraction of the band), how far and how fast
// it wanders, how high it rises above the floor and how wide it is (also as
// fractions of the band); its height swells and fades with `fadePeriod`.
struct Carrier {
    double centre;
    double drift;
    double driftPeriod;
    double depth;
    double width;
    double fadePeriod;
};

constexpr std::array<Carrier, 3> Carriers{{
    {0.25, 0.04, 17.0, 120.0, 0.010, 0.0},
    {0.58, 0.07, 29.0, 75.0, 0.014, 0.0},
    {0.82, 0.03, 11.0, 55.0, 0.008, 7.0},
}};

constexpr double TwoPi = 6.283185307179586;

} // namespace

SpectrumGenerator::SpectrumGenerator(int sampleCount, std::uint32_t seed)
    : sampleCount_(std::max(1, sampleCount))
    , noise_(seed)
{}

std::uint8_t SpectrumGenerator::sampleFor(int value)
{
    value = std::clamp(value, -127, 127);
    if (value == -MarkerStart)
        value = -MarkerStart - 1;
    return value <= 0 ? std::uint8_t(-value) : std::uint8_t(255 - value);
}

int SpectrumGenerator::valueOf(std::uint8_t sample)
{
    return sample <= 0x7F ? -int(sample) : 255 - int(sample);
}

double SpectrumGenerator::carrierDepth(double position, double seconds) const
{
    double depth = 0;
    for (const Carrier &carrier : Carriers) {
        const double centre = carrier.centre + carrier.drift * std::sin(TwoPi * seconds / carrier.driftPeriod);
        const double distance = (position - centre) / carrier.width;
        double height = carrier.depth;
        if (carrier.fadePeriod > 0)
            height *= 0.6 + 0.4 * std::sin(TwoPi * seconds / carrier.fadePeriod);
        depth += height * std::exp(-distance * distance);
    }
    return depth;
}

QByteArray SpectrumGenerator::samples(double seconds)
{
    QByteArray bytes(sampleCount_, '\0');
    for (int i = 0; i < sampleCount_; ++i) {
        const double position = (i + 0.5) / sampleCount_;
        const int jitter = int(noise_() % 11) - 5;
        const double value = FloorValue + jitter - carrierDepth(position, seconds);
        bytes[i] = char(sampleFor(std::clamp(int(std::lround(value)), LowestValue, HighestValue)));
    }
    return bytes;
}

} // namespace sim
