#include "capture/SyncMarkerSearch.h"

#include "capture/FrameCapture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace spectrum {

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

} // namespace spectrum
