#pragma once

namespace seriallink {

// How many more file descriptors this process could open now, counted up to
// `wanted` (by opening them and closing them again). A port is checked and
// claimed with a few descriptors open at once (the device, /proc and a
// process's descriptor folder, the lock file); with fewer to spare a check
// could not be made, and the port is refused rather than taken unchecked.
int spareDescriptors(int wanted);

// What a port claim needs at most at once.
inline constexpr int DescriptorsForAClaim = 6;

} // namespace seriallink
