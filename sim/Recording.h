#pragma once

#include <QByteArray>

namespace sim {

// A stream recorded off the line (km40ctl capture --raw) cut to whole frames,
// so that playing it in a loop joins frame to frame: from the status bytes of
// its first sync marker to just before the status bytes of its last one. A
// recording with fewer than two markers (garbage, a part of one frame) is
// played as it is.
QByteArray wholeFramesOf(const QByteArray &recording);

} // namespace sim
