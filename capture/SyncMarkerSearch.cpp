#include "capture/SyncMarkerSearch.h"

#include "capture/FrameCapture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace capture {

qsizetype indexOfSyncMarker(QByteArrayView bytes, qsizetype from)
{
    // The marker's bytes 03h..1Fh all differ: a match never overlaps another.
    static constexpr std::array<char, SyncMarkerLength> marker = [] {
        std::array<char, SyncMarkerLength> bytes{};
        for (int k = 0; k < SyncMarkerLength; ++k)
            bytes[std::size_t(k)] = char(SyncMarkerFirstByte + k);
        return bytes;
    }();
    const char *data = bytes.data();
    const qsizetype last = bytes.size() - SyncMarkerLength;
    from = std::max<qsizetype>(from, 0);
    while (from <= last) {
        const void *start = std::memchr(data + from, marker[0], size_t(last - from + 1));
        if (!start)
            return -1;
        const qsizetype at = static_cast<const char *>(start) - data;
        if (std::memcmp(data + at, marker.data(), marker.size()) == 0)
            return at;
        from = at + 1;
    }
    return -1;
}

void SyncMarkerStream::feed(QByteArrayView block, const Found &found)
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
    for (qsizetype at = indexOfSyncMarker(window); at >= 0; at = indexOfSyncMarker(window, at + SyncMarkerLength))
        found(windowStart + at);
    size_ += block.size();
    carry_ = window.right(SyncMarkerLength - 1);
}

void SyncMarkerStream::feedZeros(qint64 count)
{
    // No marker holds a zero byte.
    if (count <= 0)
        return;
    size_ += count;
    carry_.clear();
}

} // namespace capture
