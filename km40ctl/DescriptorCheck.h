#pragma once

namespace km40ctl {

// What a run needs at most at once: Qt's own, the port, its lock file, the
// output and its folder, the wire log, with room to spare.
inline constexpr int DescriptorsNeeded = 24;

// True when `needed` more file descriptors can be opened now. Checked before
// anything else, so that a run under a too low limit (ulimit -n) fails before
// it opens or locks any port.
bool descriptorsFree(int needed);

} // namespace km40ctl
