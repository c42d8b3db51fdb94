#pragma once

#include <QByteArrayView>

namespace spectrum {

// The position of the first sync marker (FrameCapture.h) that lies whole in
// `bytes` at or after `from`, or -1. Made for scanning recordings, a block
// at a time: fast where the marker's first byte is rare.
qsizetype indexOfSyncMarker(QByteArrayView bytes, qsizetype from = 0);

} // namespace spectrum
