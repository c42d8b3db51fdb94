#pragma once

#include <array>
#include <cstdint>

namespace spectrum {

// Samples are indexed from 1 up to SampleRoom; index 0 is never used.
inline constexpr int SampleRoom = 2051;
using SampleArray = std::array<std::uint8_t, SampleRoom + 1>;

} // namespace spectrum
