#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace capture {

// The position of the first sync marker (FrameCapture.h) that lies whole in
// `bytes` at or after `from`, or -1. Made for scanning recordings, a block
// at a time: fast where the marker's first byte is rare.
qsizetype indexOfSyncMarker(QByteArrayView bytes, qsizetype from = 0);

// The sync markers of a stream fed block after block (a hole of a sparse
// file as a count of zeros), a marker that straddles two blocks included:
// each one's position in the stream, in order. It holds less than a
// marker's length of the stream, whatever its size.
class SyncMarkerStream {
public:
    using Found = std::function<void(qint64 position)>;

    // The next bytes of the stream; `found` hears of each marker they end.
    void feed(QByteArrayView block, const Found &found);
    // The next `count` bytes of the stream, all zero.
    void feedZeros(qint64 count);
    // All of the stream fed so far.
    qint64 size() const { return size_; }

private:
    QByteArray carry_; // the last bytes fed, where a marker may begin
    qint64 size_ = 0;
};

} // namespace capture
