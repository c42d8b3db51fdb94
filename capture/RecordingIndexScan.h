#pragma once

#include "capture/RecordingIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace capture {

// An index (RecordingIndex.h) read block after block, as it comes from its
// file, and checked against the recording it lies beside: every line an
// entry, offsets and times in order, every read within one port read and
// within the recording, every capture where the last read ended, no time
// that a recording can reach, and the reads ending where the recording ends
// (one read short at most: the index line of a read that a full disk cut).
// What fails shows the index is damaged or another recording's.
//
// It keeps what playing needs and a bounded set of places to find entries
// again in the file: every stride-th entry, the stride doubling whenever
// there would be more than MaxPlaces of them.
class RecordingIndexScan {
public:
    static constexpr int MaxPlaces = 1 << 14;
    // Longer than any recording runs: ten years.
    static constexpr qint64 LongestMs = qint64(10) * 366 * 24 * 3600 * 1000;

    enum class Fault {
        None,
        NotAnIndex, // the first line is not the header
        Malformed, // faultLine() is no entry, or the last line has no end
        OutOfOrder, // faultLine() goes back, or reads more than a read can
        BeyondRecording, // faultLine() points past the recording or its time is too late
        ForAnotherRecording, // the reads end short of the recording's end
    };

    struct Place {
        qint64 filePosition = 0; // where the entry's line starts
        qint64 number = 0; // entries before it
        RecordingIndexEntry entry;
    };

    // `maxPlaces`: fewer places, as a fuzzer's small indexes need them.
    explicit RecordingIndexScan(qint64 recordingSize, int maxPlaces = MaxPlaces);

    // The next bytes of the index file. False once the index has proved
    // foreign (fault()); later bytes are not looked at.
    bool feed(QByteArrayView block);
    // The file's end: false when the index is foreign.
    bool finish();

    Fault fault() const { return fault_; }
    // The line of the fault, counted from 1 (the header).
    qint64 faultLine() const { return line_; }

    qint64 entries() const { return entries_; }
    qint64 captures() const { return captures_; }
    // The bytes of the file that hold its header and entries.
    qint64 checkedBytes() const { return position_; }
    const QList<Place> &places() const { return places_; }

private:
    bool takeLine(QByteArrayView line, qint64 filePosition);
    bool takeEntry(const RecordingIndexEntry &entry);
    bool failWith(Fault fault);

    qint64 recordingSize_;
    int maxPlaces_;
    QByteArray partial_; // the start of a line the last block cut
    qint64 position_ = 0; // bytes taken: whole lines only
    qint64 line_ = 0;
    Fault fault_ = Fault::None;
    qint64 entries_ = 0;
    qint64 captures_ = 0;
    qint64 lastReadEnd_ = 0;
    qint64 lastMs_ = 0;
    qint64 stride_ = 1;
    QList<Place> places_;
};

} // namespace capture
