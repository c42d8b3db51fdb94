#pragma once

#include <array>
#include <cstdint>

namespace seriallink {

// One read delivers at most this many bytes into a receive block.
inline constexpr int RxBufferSize = 256;
using RxBlock = std::array<std::uint8_t, RxBufferSize>;

} // namespace seriallink
