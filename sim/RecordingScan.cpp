/*
 * Searches a recording for sync markers block by block, keeping only absolute positions and a
 * short tail between calls. Blocks and zero stretches must be fed in file order, because each
 * marker's position is derived from the number of bytes fed before it. The play range is final
 * only after the last block.
 */
#include "sim/RecordingScan.h"

#include "sim/AnalyzerStream.h"
#include "sim/SpectrumGenerator.h"

#include <cstring>

namespace sim {

qsizetype indexOfSyncMarker(QByteArrayView bytes, qsizetype from)
{
    // The marker's bytes 03h..1Fh all differ: a match never overlaps another.
    static const QByteArray marker = [] {
        QByteArray bytes(AnalyzerStream::SyncMarkerLength, '\0');
        for (int k = 0; k < bytes.size(); ++k)
            bytes[k] = char(SpectrumGenerator::MarkerStart + k);
        return bytes;
    }();
    const char *data = bytes.data();
    // Negative when `bytes` is shorter than a marker, so the loop does not run.
    const qsizetype last = bytes.size() - marker.size();
    while (from <= last) {
        const void *start = std::memchr(data + from, SpectrumGenerator::MarkerStart, size_t(last - from + 1));
        if (!start)
            return -1;
        const qsizetype at = static_cast<const char *>(start) - data;
        if (std::memcmp(data + at, marker.constData(), size_t(marker.size())) == 0)
            return at;
        from = at + 1;
    }
    return -1;
}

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
    // The position in the whole recording of the window's first byte.
    const qint64 windowStart = size_ - carry_.size();
    for (qsizetype at = indexOfSyncMarker(window); at >= 0; at = indexOfSyncMarker(window, at + 1)) {
        const qint64 position = windowStart + at;
        // A marker too near the start to have its status bytes before it cannot begin the loop,
        // yet it still counts for hasMarker().
        if (firstMarker_ < 0 && position >= AnalyzerStream::StatusLength)
            firstMarker_ = position;
        lastMarker_ = position;
    }
    size_ += block.size();
    // One byte short of a marker: enough to complete one that straddles the next block, too little
    // to find the same one twice.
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
    // Without two distinct usable markers the range is the whole recording, [0, size_).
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
