/*
 * Checks an index block by block against the recording's size and picks the places for later
 * look-ups. feed cuts the blocks into lines and joins those a block border split, takeLine parses
 * a line and may keep a place, and takeEntry tests the entry against the last read's end and time.
 * Blocks must come in file order, with finish after the last one; the first fault sticks, and
 * later calls of either return false.
 */
#include "capture/RecordingIndexScan.h"

#include "seriallink/RxBlock.h"

#include <algorithm>

namespace capture {

// At least two places, since halving a full list of one would drop the first entry's place, from
// which look-ups start when no place lies before what they want.
RecordingIndexScan::RecordingIndexScan(qint64 recordingSize, int maxPlaces)
    : recordingSize_(recordingSize)
    , maxPlaces_(std::max(maxPlaces, 2))
{}

bool RecordingIndexScan::failWith(Fault fault)
{
    fault_ = fault;
    partial_.clear();
    return false;
}

bool RecordingIndexScan::feed(QByteArrayView block)
{
    if (fault_ != Fault::None)
        return false;
    while (!block.isEmpty()) {
        const qsizetype end = block.indexOf('\n');
        const qsizetype longest = (line_ == 0 ? qsizetype(sizeof recordingindex::Header) : recordingindex::LongestLine);
        if (end < 0) {
            // LongestLine is 42 with the line end, so 42 bytes without one can be no entry;
            // failing here also keeps partial_ bounded. line_ is counted up by hand, as takeLine
            // never saw this line.
            if (partial_.size() + block.size() >= longest) {
                ++line_;
                return failWith(line_ == 1 ? Fault::NotAnIndex : Fault::Malformed);
            }
            partial_.append(block);
            return true;
        }
        bool taken;
        const qint64 lineStart = position_;
        if (partial_.isEmpty()) {
            taken = takeLine(block.first(end), lineStart);
        } else {
            partial_.append(block.first(end));
            taken = takeLine(partial_, lineStart);
            partial_.clear();
        }
        if (!taken)
            return false;
        block = block.sliced(end + 1);
    }
    return true;
}

bool RecordingIndexScan::takeLine(QByteArrayView line, qint64 filePosition)
{
    ++line_;
    if (line_ == 1) {
        // Two off the size: the closing null and the line end, which feed has cut off.
        const QByteArrayView header(recordingindex::Header, qsizetype(sizeof recordingindex::Header) - 2);
        if (line != header)
            return failWith(Fault::NotAnIndex);
        position_ = filePosition + line.size() + 1;
        return true;
    }
    const std::optional<RecordingIndexEntry> entry = recordingindex::parseLine(line);
    if (!entry)
        return failWith(Fault::Malformed);
    if (!takeEntry(*entry))
        return false;
    // entries_ is still this entry's own number, counted from 0. With maxPlaces_ at 4, places 0 to
    // 3 are full when entry 4 comes: 0 and 2 stay, stride_ becomes 2, and 4 is added.
    if (entries_ % stride_ == 0) {
        if (places_.size() >= maxPlaces_) {
            // Every other place goes: the rest stand twice as far apart.
            for (qsizetype k = 0; k < places_.size() / 2; ++k)
                places_[k] = places_[2 * k];
            places_.resize(places_.size() / 2);
            stride_ *= 2;
        }
        // Asked again, as the doubled stride may no longer fall on this entry.
        if (entries_ % stride_ == 0)
            places_.append({filePosition, entries_, *entry});
    }
    ++entries_;
    position_ = filePosition + line.size() + 1;
    return true;
}

bool RecordingIndexScan::takeEntry(const RecordingIndexEntry &entry)
{
    if (entry.ms > LongestMs || entry.offset > recordingSize_)
        return failWith(Fault::BeyondRecording);
    if (entry.ms < lastMs_)
        return failWith(Fault::OutOfOrder);
    if (entry.kind == RecordingIndexEntry::Kind::CaptureBegins) {
        if (entry.offset != lastReadEnd_)
            return failWith(Fault::OutOfOrder);
        ++captures_;
    } else {
        // The first test also refuses a read that delivered nothing.
        if (entry.offset <= lastReadEnd_ || entry.offset - lastReadEnd_ > seriallink::RxBufferSize)
            return failWith(Fault::OutOfOrder);
        lastReadEnd_ = entry.offset;
    }
    lastMs_ = entry.ms;
    return true;
}

bool RecordingIndexScan::finish()
{
    if (fault_ != Fault::None)
        return false;
    if (!partial_.isEmpty() || line_ == 0) {
        ++line_;
        return failWith(line_ == 1 ? Fault::NotAnIndex : Fault::Malformed);
    }
    if (recordingSize_ - lastReadEnd_ > seriallink::RxBufferSize)
        return failWith(Fault::ForAnotherRecording);
    return true;
}

} // namespace capture
