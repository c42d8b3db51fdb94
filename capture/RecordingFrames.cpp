/*
 * Finds the frames of a recording by their sync markers and finds them again later without an
 * index. Feeding counts the markers and fills a table with the first marker of each stretch; the
 * lookups then combine that table with short searches in the file. They rely on the file being the
 * same recording that was fed, and on markers being reported in ascending order.
 */
#include "capture/RecordingFrames.h"

#include "capture/FrameCapture.h"
#include "capture/SyncMarkerSearch.h"
#include "inputfile/InputFile.h"

#include <algorithm>
#include <limits>

namespace capture {

namespace {
constexpr int StatusBytesBeforeMarker = 3;
// Bytes read at a time while frames are looked for again.
constexpr qint64 SearchBlockSize = 4096;
} // namespace

void RecordingFrames::feed(QByteArrayView block)
{
    stream_.feed(block, [this](qint64 position) { markerAt(position); });
}

void RecordingFrames::feedZeros(qint64 count)
{
    // The marker holds no 00h byte, so zeros can neither contain nor complete one, and no handler
    // is needed.
    stream_.feedZeros(count);
}

void RecordingFrames::markerAt(qint64 position)
{
    ++markers_;
    previousMarker_ = lastMarker_;
    lastMarker_ = position;
    // With the initial 65,536-byte stretches the table covers 1 GiB; a marker at 1,073,741,824
    // would be stretch 16,384, so the length doubles and it falls into stretch 8,192. A marker far
    // behind a hole may need several doublings.
    while (position / stretchLength_ >= MaxStretches) {
        // Twice as long stretches: each pair keeps its first marker.
        for (qsizetype k = 0; k < firstMarkers_.size(); k += 2) {
            // An odd count leaves the last stretch without a partner. Merging in place works
            // because k / 2 never passes an entry still to be read.
            const qint64 second = k + 1 < firstMarkers_.size() ? firstMarkers_[k + 1] : -1;
            firstMarkers_[k / 2] = firstMarkers_[k] >= 0 ? firstMarkers_[k] : second;
        }
        firstMarkers_.resize((firstMarkers_.size() + 1) / 2);
        stretchLength_ *= 2;
    }
    const qsizetype stretch = qsizetype(position / stretchLength_);
    if (stretch >= firstMarkers_.size())
        firstMarkers_.resize(stretch + 1, -1);
    // Later markers of the same stretch are not kept; lookups find them in the file.
    if (firstMarkers_[stretch] < 0)
        firstMarkers_[stretch] = position;
}

qint64 RecordingFrames::frameStartOf(qint64 marker)
{
    return std::max<qint64>(0, marker - StatusBytesBeforeMarker);
}

int RecordingFrames::wholeFrames() const
{
    if (markers_ < 1)
        return 0;
    // All markers but the last are followed by another, so only the last frame needs judging.
    const bool lastWhole = isWhole(frameStartOf(lastMarker_));
    return int(std::min<qint64>(markers_ - 1 + (lastWhole ? 1 : 0), std::numeric_limits<int>::max()));
}

bool RecordingFrames::isWhole(qint64 frameStart) const
{
    const qint64 last = frameStartOf(lastMarker_);
    if (frameStart < last)
        return true;
    // With a single marker there is no earlier frame to measure against, so its frame does not
    // count as whole.
    if (previousMarker_ < 0)
        return false;
    // If the last two frames start at 1000 and 1600, the recording must reach at least 2200.
    return size() - last >= last - frameStartOf(previousMarker_);
}

qint64 RecordingFrames::markerInFile(inputfile::InputFile &file, qint64 from, qint64 before) const
{
    QByteArray block;
    for (qint64 at = std::max<qint64>(from, 0); at < before;) {
        const qint64 data = file.dataFrom(at);
        if (data >= before)
            return -1;
        // A marker that starts before `before` may end after it.
        const qint64 length = std::min(SearchBlockSize, before - data) + SyncMarkerLength - 1;
        // The 28 extra bytes let a marker that starts at the last allowed position be read to its
        // end.
        block.resize(qsizetype(length));
        const qint64 count = file.readAt(data, block.data(), length);
        if (count <= 0)
            return -1;
        const qsizetype found = indexOfSyncMarker(QByteArrayView(block.constData(), qsizetype(count)));
        if (found >= 0 && data + found < before)
            return data + found;
        // Fewer bytes than a marker means none can follow here, and stepping on from them would
        // not move forward.
        if (count < SyncMarkerLength)
            return -1;
        // The next read overlaps this one by 28 bytes, so a marker cut off at the end of the block
        // is seen whole. As count is at least 29 here, the position always advances.
        at = data + count - (SyncMarkerLength - 1);
    }
    return -1;
}

qint64 RecordingFrames::firstFrameFrom(inputfile::InputFile &file, qint64 offset) const
{
    // Frames that start at or after a positive offset have their markers at
    // least the status bytes further on; at 0 every marker's frame does.
    const qint64 from = offset <= 0 ? 0 : offset + StatusBytesBeforeMarker;
    if (markers_ < 1 || from > lastMarker_)
        return -1;
    const qsizetype stretch = qsizetype(from / stretchLength_);
    // The table's entry for this stretch may lie before `from`, so the rest of the stretch is
    // searched in the file.
    const qint64 found = markerInFile(file, from, std::min((stretch + 1) * stretchLength_, lastMarker_ + 1));
    if (found >= 0)
        return frameStartOf(found);
    // Any marker in a later stretch lies past `from`, so the first entry that is set answers
    // without reading the file.
    for (qsizetype k = stretch + 1; k < firstMarkers_.size(); ++k) {
        if (firstMarkers_[k] >= 0)
            return frameStartOf(firstMarkers_[k]);
    }
    return -1;
}

qint64 RecordingFrames::lastFrameIn(inputfile::InputFile &file, qint64 from, qint64 to) const
{
    if (to < from || markers_ < 1)
        return -1;
    const qint64 first = from <= 0 ? 0 : from + StatusBytesBeforeMarker;
    // The bound is exclusive: for `to` = 0 it is at most 4, as markers at 0 to 3 all belong to a
    // frame starting at 0.
    const qint64 before = std::min(to + StatusBytesBeforeMarker, lastMarker_) + 1;
    qint64 last = -1;
    // Markers cannot overlap, because their first byte value occurs only once in them, so the
    // search resumes a whole marker length further on.
    for (qint64 at = markerInFile(file, first, before); at >= 0; at = markerInFile(file, at + SyncMarkerLength, before))
        last = at;
    return last < 0 ? -1 : frameStartOf(last);
}

} // namespace capture
