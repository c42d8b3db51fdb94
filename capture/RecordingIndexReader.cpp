/*
 * Answers look-ups by offset or time by walking the index's lines in its file. Each query hands
 * find two tests; find starts at a kept place or at lastRead_ and moves on through readEntry,
 * which cuts lines out of buffer_ and refills it from the file when needed. The queries share
 * lastRead_ and the buffer and may change both, and they rely on the order of offsets and times
 * that the scan checked.
 */
#include "capture/RecordingIndexReader.h"

#include "inputfile/InputFile.h"

#include <algorithm>

namespace capture {

namespace {
constexpr qint64 BufferSize = 16 * 1024;
} // namespace

// Copies what it needs from the scan, which may go afterwards; `file` must be the index it
// checked, since the places and end_ are positions in it.
RecordingIndexReader::RecordingIndexReader(std::unique_ptr<inputfile::InputFile> file, const RecordingIndexScan &scan)
    : file_(std::move(file))
    , places_(scan.places())
    , entries_(scan.entries())
    , captures_(scan.captures())
    , end_(scan.checkedBytes())
{}

RecordingIndexReader::~RecordingIndexReader() = default;

bool RecordingIndexReader::readEntry(RecordingIndexScan::Place &place, qint64 &next)
{
    if (place.number >= entries_ || place.filePosition >= end_)
        return false;
    const qint64 at = place.filePosition;
    const auto lineEnd = [&]() -> qsizetype {
        if (at < bufferStart_ || at >= bufferStart_ + buffer_.size())
            return -1;
        return buffer_.indexOf('\n', qsizetype(at - bufferStart_));
    };
    qsizetype end = lineEnd();
    if (end < 0) {
        // The refill starts at the line itself, so a line cut by the old buffer's end can now be
        // found whole, and it stops at end_, so bytes added after the scan are not read.
        buffer_.resize(qsizetype(std::min(BufferSize, end_ - at)));
        const qint64 count = file_->readAt(at, buffer_.data(), buffer_.size());
        // A failed read leaves the buffer empty, so no line end is found and the walk stops here.
        buffer_.resize(qsizetype(std::max<qint64>(count, 0)));
        bufferStart_ = at;
        end = lineEnd();
    }
    if (end < 0)
        return false;
    const qsizetype start = qsizetype(at - bufferStart_);
    const std::optional<Entry> entry = recordingindex::parseLine(QByteArrayView(buffer_).sliced(start, end - start));
    if (!entry)
        return false;
    place.entry = *entry;
    next = bufferStart_ + end + 1;
    return true;
}

RecordingIndexReader::Found RecordingIndexReader::find(const Test &passed, const Test &wanted)
{
    Found found;
    if (places_.isEmpty())
        return found;
    // The last place that lies before what is wanted, or the first one.
    const auto after = std::partition_point(places_.cbegin(), places_.cend(),
                                            [&](const RecordingIndexScan::Place &p) { return passed(p.entry); });
    RecordingIndexScan::Place at = after == places_.cbegin() ? places_.first() : *std::prev(after);
    // lastRead_ saves lines only when it is further on than the place; after a jump back `passed`
    // refuses it, and the place is used.
    if (lastRead_ && lastRead_->number > at.number && passed(lastRead_->entry))
        at = *lastRead_;
    for (qint64 next = 0; readEntry(at, next);) {
        if (wanted(at.entry)) {
            found.entry = at.entry;
            return found;
        }
        found.before = at.entry;
        if (passed(at.entry))
            lastRead_ = at;
        at.filePosition = next;
        ++at.number;
    }
    return found;
}

std::optional<RecordingIndexEntry> RecordingIndexReader::firstCaptureFrom(qint64 offset)
{
    // The first test is strict because a capture shares its offset with the read before it: after
    // R 100 and C 100, an offset of 100 must still find C.
    return find([offset](const Entry &e) { return e.offset < offset; },
                [offset](const Entry &e) { return e.offset >= offset && e.kind == Entry::Kind::CaptureBegins; })
        .entry;
}

std::optional<RecordingIndexEntry> RecordingIndexReader::firstCaptureFromMs(qint64 ms)
{
    return find([ms](const Entry &e) { return e.ms < ms; },
                [ms](const Entry &e) { return e.ms >= ms && e.kind == Entry::Kind::CaptureBegins; })
        .entry;
}

std::optional<qint64> RecordingIndexReader::firstReadEndAfter(qint64 offset)
{
    const std::optional<Entry> read =
        find([offset](const Entry &e) { return e.offset <= offset; },
             [offset](const Entry &e) { return e.offset > offset && e.kind == Entry::Kind::ReadEnds; })
            .entry;
    return read ? std::optional<qint64>(read->offset) : std::nullopt;
}

std::optional<RecordingIndexEntry> RecordingIndexReader::lastEntryUpTo(qint64 offset)
{
    // `wanted` is the exact opposite of `passed`, so `before` is the last entry passed, also when
    // the entries run out first.
    return find([offset](const Entry &e) { return e.offset <= offset; },
                [offset](const Entry &e) { return e.offset > offset; })
        .before;
}

} // namespace capture
