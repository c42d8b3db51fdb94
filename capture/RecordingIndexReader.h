#pragma once

#include "capture/RecordingIndexScan.h"
#include "inputfile/InputFile.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace capture {

// The entries of a checked index found again in its file as playing needs
// them: a place the scan kept leads near an entry, the lines from there on
// are read anew. Each look-up goes on from the last entry it read where it
// can, so a playback moving forward reads each line about once; a jump costs
// the lines between two places at most, and what is held stays bounded
// whatever the index's size. An index that changed since its scan ends
// where it no longer reads as it did.
class RecordingIndexReader {
public:
    RecordingIndexReader(std::unique_ptr<inputfile::InputFile> file, const RecordingIndexScan &scan);
    ~RecordingIndexReader();

    qint64 captures() const { return captures_; }

    // The first capture that began at or after `offset`.
    std::optional<RecordingIndexEntry> firstCaptureFrom(qint64 offset);
    // The first capture that began at or after `ms`.
    std::optional<RecordingIndexEntry> firstCaptureFromMs(qint64 ms);
    // The end of the first read that ends after `offset`.
    std::optional<qint64> firstReadEndAfter(qint64 offset);
    // The last entry at or before `offset`.
    std::optional<RecordingIndexEntry> lastEntryUpTo(qint64 offset);

private:
    using Entry = RecordingIndexEntry;
    using Test = std::function<bool(const Entry &)>;
    struct Found {
        std::optional<Entry> entry;
        std::optional<Entry> before; // the entry read just before it
    };
    // The first entry that `wanted` takes, read on from the last place (or
    // the last entry read) that `passed` says lies before it.
    Found find(const Test &passed, const Test &wanted);
    // The entry whose line starts at `place.filePosition` into `place.entry`;
    // false at the index's end or where it no longer reads as an entry.
    bool readEntry(RecordingIndexScan::Place &place, qint64 &next);

    std::unique_ptr<inputfile::InputFile> file_;
    QList<RecordingIndexScan::Place> places_;
    qint64 entries_;
    qint64 captures_;
    qint64 end_; // the bytes the scan checked
    std::optional<RecordingIndexScan::Place> lastRead_;
    QByteArray buffer_; // the file's bytes from bufferStart_ on
    qint64 bufferStart_ = 0;
};

} // namespace capture
