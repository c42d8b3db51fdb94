#include "sim/RecordingScan.h"

#include "capture/SyncMarkerSearch.h"
#include "sim/AnalyzerStream.h"

namespace sim {

void RecordingScan::feed(QByteArrayView block)
{
    if (block.isEmpty())
        return;
    // The carried bytes hold less than a marker, so any marker found begins
    // in the new block or straddles its start.
    QByteArray window;
    window.reserve(carry_.size() + block.size());
    window.append(carry_);
    window.append(block);
    const qint64 windowStart = size_ - carry_.size();
    for (qsizetype at = spectrum::indexOfSyncMarker(window); at >= 0;
         at = spectrum::indexOfSyncMarker(window, at + 1)) {
        const qint64 position = windowStart + at;
        if (firstMarker_ < 0 && position >= AnalyzerStream::StatusLength)
            firstMarker_ = position;
        lastMarker_ = position;
    }
    size_ += block.size();
    carry_ = window.right(AnalyzerStream::SyncMarkerLength - 1);
}

void RecordingScan::feedZeros(qint64 count)
{
    // No marker holds a zero byte.
    if (count <= 0)
        return;
    size_ += count;
    carry_.clear();
}

qint64 RecordingScan::playBegin() const
{
    if (firstMarker_ < 0 || lastMarker_ <= firstMarker_)
        return 0;
    return firstMarker_ - AnalyzerStream::StatusLength;
}

qint64 RecordingScan::playEnd() const
{
    if (firstMarker_ < 0 || lastMarker_ <= firstMarker_)
        return size_;
    return lastMarker_ - AnalyzerStream::StatusLength;
}

} // namespace sim
