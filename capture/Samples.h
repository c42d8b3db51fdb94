#pragma once

#include <array>
#include <cstdint>

namespace capture {

// Samples are indexed from 1 up to SampleRoom; index 0 is never used.
inline constexpr int SampleRoom = 2051;
using SampleArray = std::array<std::uint8_t, SampleRoom + 1>;

// The signed value a sample stands for, as the plot's height uses it:
// 00h..7Fh count as 0..-127, 80h..FFh as 127..0.
constexpr int sampleValue(std::uint8_t sample)
{
    return sample <= 0x7F ? -int(sample) : 255 - int(sample);
}

} // namespace capture
