#pragma once

#include "seriallink/RxBlock.h"

#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

namespace capture {

// Times the purge that starts each capture of "Автозапуск" so that the next
// frame's marker lands well inside the first block read.
//
// A capture that purges at a random moment finds its first marker wherever
// the stream happens to stand; when that marker, or the one that ends the
// frame, straddles a block boundary, the capture waits a whole frame more.
// Each capture sees two markers one frame apart: their distance is the frame
// length in bytes, and the reads' completion times give the time a byte takes
// on the line. From these the next markers' arrival times follow, and the
// purge is put where the marker will stand at the middle of the offsets the
// capture rules take from both markers.
//
// Until captures have shown the same frame length twice, whenever a read
// comes back short or the frame length changes, and after a timed capture
// that found its marker out of place and did not end at the next one,
// planNextPurge() says "at once": the capture runs as it would untimed.
//
// Times are nanoseconds of one monotonic clock; the class itself reads none.
class PurgeTiming {
public:
    // Where in a capture the first marker may stand (its offset from the
    // first byte read after the purge) so that the capture ends at the next
    // frame's marker: the longest run of such offsets.
    struct OffsetWindow {
        int first = 0;
        int last = -1;
        bool isEmpty() const { return last < first; }
        int middle() const { return (first + last) / 2; }
        int halfWidth() const { return (last - first) / 2; }
    };

    static OffsetWindow offsetWindow(int frameLength);
    // True when a capture whose first marker starts `firstMarkerOffset` bytes
    // after the purge, in a stream of `frameLength`-byte frames, finds that
    // marker, stores no more than the block rules allow, and ends at the
    // following marker.
    static bool endsAtNextMarker(int firstMarkerOffset, int frameLength);

    // What one capture showed, in the order it happened.
    void purged(qint64 nowNs);
    void blockRead(qint64 nowNs, const seriallink::RxBlock &block, int count);
    void captureEnded();

    // When to purge for the next capture: nullopt to purge at once. The
    // marker it aims at is kept, to judge the aim when that capture ends.
    std::optional<qint64> planNextPurge(qint64 nowNs);

    // Drops what was learned (a new "Автозапуск").
    void forget();

    // What has been learned so far, for tests and the benchmark.
    bool isTiming() const { return schedule_.has_value(); }
    int frameLength() const { return frameLength_; }
    double byteNs() const;

private:
    struct Observation {
        qint64 purgeNs = -1;
        qint64 lastBlockNs = 0;
        int blocks = 0;
        bool allFull = true;
        std::vector<int> markerOffsets; // from the first byte after the purge
        std::optional<int> expectedOffset; // where the timed purge should put the first marker
    };
    struct Schedule {
        qint64 markerNs; // arrival of the first byte of the last marker seen
        double byteNs;
        int frameLength;
        int aimedOffset; // the window's middle, corrected by what came of earlier aims
        int guard; // how far short of the aim a late purge may still leave the marker
    };
    // The next marker a purge now can catch well inside the first block.
    struct Aim {
        qint64 purgeNs;
        qint64 markerNs;
    };
    std::optional<Aim> aimFor(const Schedule &schedule, qint64 nowNs) const;

    void learnFrom(const Observation &capture);
    // Judges a timed capture by where its first marker stood.
    bool aimHeld(const Observation &capture);

    Observation current_;
    std::optional<Schedule> schedule_;
    int frameLength_ = 0; // seen by the latest capture that ended at its second marker
    int aimCorrection_ = 0; // bytes, from earlier timed captures
    std::optional<qint64> plannedMarkerNs_;
    qint64 plannedPurgeNs_ = 0;
    qint64 purgeLatenessNs_ = 0; // how late timed purges come, on average
    std::deque<double> byteNsEstimates_;
};

} // namespace capture
