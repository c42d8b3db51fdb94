/*
 * Notes where sync markers lie while the recording is fed, and derives from the first and last one
 * the half-open range to loop.
 */
#include "sim/RecordingScan.h"

#include "capture/SyncMarkerSearch.h"
#include "sim/AnalyzerStream.h"

namespace sim {

void RecordingScan::feed(QByteArrayView block)
{
    markers_.feed(block, [this](qint64 position) {
        // An earlier marker lacks complete status bytes before it, and playBegin() would turn
        // negative.
        if (firstMarker_ < 0 && position >= AnalyzerStream::StatusLength)
            firstMarker_ = position;
        lastMarker_ = position;
    });
}

void RecordingScan::feedZeros(qint64 count)
{
    markers_.feedZeros(count);
}

qint64 RecordingScan::playBegin() const
{
    // A single usable marker would give an empty range.
    if (firstMarker_ < 0 || lastMarker_ <= firstMarker_)
        return 0;
    return firstMarker_ - AnalyzerStream::StatusLength;
}

qint64 RecordingScan::playEnd() const
{
    if (firstMarker_ < 0 || lastMarker_ <= firstMarker_)
        return size();
    return lastMarker_ - AnalyzerStream::StatusLength;
}

} // namespace sim
