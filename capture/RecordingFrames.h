#pragma once

#include "capture/SyncMarkerSearch.h"
#include "inputfile/InputFile.h"

#include <QByteArrayView>
#include <QList>

namespace capture {

// The frames of a recording played without its index, found in one pass
// over it, fed block after block (a hole of a sparse file as a count of
// zeros): how many sync markers it holds and where the last two lie, and, so
// that frames can be found again later without holding every one, the first
// marker of each stretch of the recording. The stretches double in length
// whenever there would be more than MaxStretches of them: whatever the
// recording's size, the pass keeps that many positions at most.
//
// A frame starts at the status bytes in front of its marker (at 0 for a
// marker that the recording's start cut into) and is whole when another
// marker follows it; the last one is whole when it is no shorter than the
// frame before it: the recording ended right after its samples.
class RecordingFrames {
public:
    static constexpr int MaxStretches = 1 << 14;
    static constexpr qint64 FirstStretchLength = 1 << 16;

    void feed(QByteArrayView block);
    void feedZeros(qint64 count);

    // All of the recording fed so far.
    qint64 size() const { return stream_.size(); }
    qint64 markers() const { return markers_; }
    int wholeFrames() const;
    // The positions the pass keeps to find frames again.
    qsizetype positionsHeld() const { return firstMarkers_.size(); }

    // Where the frame of the marker at `marker` starts.
    static qint64 frameStartOf(qint64 marker);
    bool isWhole(qint64 frameStart) const;

    // Frames found again in `file`, the recording that was fed (-1: none).
    // The first frame that starts at or after `offset`:
    qint64 firstFrameFrom(inputfile::InputFile &file, qint64 offset) const;
    // The last frame that starts in [from, to]; reads the bytes in between,
    // so the stretch should be short.
    qint64 lastFrameIn(inputfile::InputFile &file, qint64 from, qint64 to) const;

private:
    void markerAt(qint64 position);
    // The first marker at or after `from` that starts before `before`,
    // searched in the file; -1 when none.
    qint64 markerInFile(inputfile::InputFile &file, qint64 from, qint64 before) const;

    SyncMarkerStream stream_;
    qint64 markers_ = 0;
    qint64 lastMarker_ = -1;
    qint64 previousMarker_ = -1;
    qint64 stretchLength_ = FirstStretchLength;
    QList<qint64> firstMarkers_; // of each stretch; -1 where a stretch has none
};

} // namespace capture
