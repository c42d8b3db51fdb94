#pragma once

#include "capture/SyncMarkerSearch.h"

#include <QByteArrayView>

namespace sim {

// Finds, in one pass over a recording of the analyzer stream (km40ctl capture
// --raw) fed block after block, the part of it that a replay plays in a loop:
// whole frames, from the status bytes of its first sync marker to just before
// the status bytes of its last one, so that the loop joins frame to frame. A
// recording with fewer than two such markers is played as it is. It holds no
// more than one marker's length of the recording, whatever its size.
class RecordingScan {
public:
    // The next bytes of the recording.
    void feed(QByteArrayView block);
    // The next `count` bytes of the recording, all zero (a hole in the file).
    void feedZeros(qint64 count);

    // All of the recording fed so far.
    qint64 size() const { return markers_.size(); }
    // True once a sync marker was seen anywhere in the recording.
    bool hasMarker() const { return lastMarker_ >= 0; }
    // The part to play, [playBegin, playEnd), once the whole recording is in.
    qint64 playBegin() const;
    qint64 playEnd() const;

private:
    capture::SyncMarkerStream markers_;
    qint64 firstMarker_ = -1; // the first one after a frame's status bytes
    qint64 lastMarker_ = -1;
};

} // namespace sim
