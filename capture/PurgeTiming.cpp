#include "capture/PurgeTiming.h"

#include "capture/FrameCapture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace capture {

namespace {
constexpr int BlockSize = seriallink::RxBufferSize;
// A marker is found when it starts at block index 4 to 226: its three status
// bytes stand after index 0, and its last byte before index 255.
constexpr int FirstFoundStart = 4;
constexpr int LastFoundStart = BlockSize - 1 - SyncMarkerLength;
// A byte's time from the latest captures: their median, since a late
// wake-up of either end can make a capture's bytes look slower or, caught up
// in a burst, faster.
constexpr std::size_t ByteTimeEstimates = 8;
// A window whose half width holds less than this, in time, cannot be hit by
// a timer and a wake-up: such streams are captured untimed.
constexpr double MinToleranceNs = 0.4e6;
// Beyond this the schedule is too old to extrapolate, or the wait too long.
constexpr int MaxFramesAhead = 4;
constexpr qint64 MaxWaitNs = 1'000'000'000;
// Wake-ups later than this are no steady lateness but a busy machine.
constexpr qint64 MaxLatenessNs = 2'000'000;

bool foundInItsBlock(int markerOffset)
{
    const int index = markerOffset % BlockSize;
    return index >= FirstFoundStart && index <= LastFoundStart;
}
} // namespace

bool PurgeTiming::endsAtNextMarker(int firstMarkerOffset, int frameLength)
{
    const int nextMarker = firstMarkerOffset + frameLength;
    if (firstMarkerOffset / BlockSize != 0 || !foundInItsBlock(firstMarkerOffset) || frameLength <= SyncMarkerLength
        || !foundInItsBlock(nextMarker))
        return false;

    // Samples are the bytes from the first marker's end on, but never those
    // at index 0 of a block; the next marker is tested at its block's
    // position right after its end, which is not stored.
    const int firstSample = firstMarkerOffset + SyncMarkerLength;
    const int lastBlock = nextMarker / BlockSize;
    int sampleCount = 1;
    for (int block = 0; block <= lastBlock; ++block) {
        const int from = std::max(firstSample, block * BlockSize + 1);
        const int to = block == lastBlock ? nextMarker + SyncMarkerLength : (block + 1) * BlockSize;
        sampleCount += std::max(0, to - from);
        if (block == lastBlock)
            return sampleCount > FrameCapture::LaterMarkerEndsAbove;
        if (sampleCount > FrameCapture::BlockEndsAbove)
            return false;
    }
    return false;
}

PurgeTiming::OffsetWindow PurgeTiming::offsetWindow(int frameLength)
{
    OffsetWindow longest;
    OffsetWindow run;
    for (int offset = FirstFoundStart; offset <= LastFoundStart; ++offset) {
        if (!endsAtNextMarker(offset, frameLength)) {
            run = OffsetWindow{};
            continue;
        }
        if (run.isEmpty())
            run.first = offset;
        run.last = offset;
        if (run.last - run.first > longest.last - longest.first)
            longest = run;
    }
    return longest;
}

void PurgeTiming::purged(qint64 nowNs)
{
    current_ = Observation{};
    current_.purgeNs = nowNs;
    if (schedule_ && plannedMarkerNs_) {
        current_.expectedOffset = int(std::lround(double(*plannedMarkerNs_ - nowNs) / schedule_->byteNs));
        // Waking up takes its time: plan that much earlier.
        const qint64 lateNs = std::clamp<qint64>(nowNs - plannedPurgeNs_, 0, MaxLatenessNs);
        purgeLatenessNs_ += (lateNs - purgeLatenessNs_) / 4;
    }
    plannedMarkerNs_.reset();
}

void PurgeTiming::blockRead(qint64 nowNs, const seriallink::RxBlock &block, int count)
{
    if (current_.purgeNs < 0)
        return;
    const int blockStart = current_.blocks * BlockSize;
    ++current_.blocks;
    current_.lastBlockNs = nowNs;
    // Offsets count from the purge only while every read is whole.
    if (count != BlockSize)
        current_.allFull = false;
    if (!current_.allFull)
        return;
    for (int start = FirstFoundStart; start <= LastFoundStart && current_.markerOffsets.size() < 2; ++start) {
        if (FrameCapture::markerEndsBefore(block, start + SyncMarkerLength))
            current_.markerOffsets.push_back(blockStart + start);
    }
}

void PurgeTiming::captureEnded()
{
    const Observation capture = std::exchange(current_, Observation{});
    if (capture.purgeNs < 0)
        return;
    // A missed aim drops the schedule; the capture itself, if it ended at
    // its second marker, makes the next one.
    if (!aimHeld(capture))
        schedule_.reset();
    learnFrom(capture);
}

std::optional<qint64> PurgeTiming::planNextPurge(qint64 nowNs)
{
    plannedMarkerNs_.reset();
    if (!schedule_)
        return std::nullopt;
    const std::optional<Aim> aim = aimFor(*schedule_, nowNs);
    if (!aim)
        return std::nullopt;
    plannedMarkerNs_ = aim->markerNs;
    plannedPurgeNs_ = aim->purgeNs;
    return aim->purgeNs;
}

void PurgeTiming::forget()
{
    *this = PurgeTiming{};
}

double PurgeTiming::byteNs() const
{
    if (byteNsEstimates_.empty())
        return 0;
    std::vector<double> sorted(byteNsEstimates_.begin(), byteNsEstimates_.end());
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return sorted[sorted.size() / 2];
}

void PurgeTiming::learnFrom(const Observation &capture)
{
    // A capture teaches the frame length only when both of its markers came
    // in whole reads and the second one ended it.
    const std::vector<int> &markers = capture.markerOffsets;
    const bool regular = capture.allFull && markers.size() == 2 && markers[1] / BlockSize == capture.blocks - 1;
    if (!regular) {
        schedule_.reset();
        frameLength_ = 0;
        return;
    }
    const int frameLength = markers[1] - markers[0];
    const bool confirmed = frameLength == frameLength_;
    frameLength_ = frameLength;
    byteNsEstimates_.push_back(double(capture.lastBlockNs - capture.purgeNs) / (BlockSize * capture.blocks));
    if (byteNsEstimates_.size() > ByteTimeEstimates)
        byteNsEstimates_.pop_front();

    schedule_.reset();
    const OffsetWindow window = offsetWindow(frameLength);
    const double byteTime = byteNs();
    if (!confirmed || window.isEmpty() || window.halfWidth() * byteTime < MinToleranceNs)
        return;
    // The last read completed when the last byte of its block arrived.
    const int bytesAfterMarker = BlockSize * capture.blocks - 1 - markers[1];
    schedule_ = Schedule{capture.lastBlockNs - qint64(std::llround(bytesAfterMarker * byteTime)), byteTime, frameLength,
                         window.middle() + aimCorrection_, window.halfWidth() / 2};
}

bool PurgeTiming::aimHeld(const Observation &capture)
{
    if (!capture.expectedOffset)
        return true;
    if (capture.markerOffsets.empty())
        return false;
    const int firstMarker = capture.markerOffsets.front();
    const OffsetWindow window = offsetWindow(frameLength_);
    const bool held = firstMarker >= window.first && firstMarker <= window.last;
    // The stream's own lag behind the clock model (wake-ups, the line's
    // bursts) shows as a steady error: aim against it next time. A marker
    // of another frame tells nothing of it.
    const int error = firstMarker - *capture.expectedOffset;
    const int limit = window.halfWidth() / 2;
    if (held && std::abs(error) <= window.halfWidth())
        aimCorrection_ = std::clamp((aimCorrection_ - error) / 2, -limit, limit);
    return held;
}

std::optional<PurgeTiming::Aim> PurgeTiming::aimFor(const Schedule &schedule, qint64 nowNs) const
{
    const double frameNs = schedule.byteNs * schedule.frameLength;
    for (int frames = 1; frames <= MaxFramesAhead; ++frames) {
        const qint64 markerNs = schedule.markerNs + qint64(std::llround(frames * frameNs));
        const qint64 purgeNs =
            markerNs - qint64(std::llround(schedule.aimedOffset * schedule.byteNs)) - purgeLatenessNs_;
        if (purgeNs >= nowNs)
            return purgeNs - nowNs <= MaxWaitNs ? std::optional<Aim>(Aim{purgeNs, markerNs}) : std::nullopt;
        // A little late: purging at once still puts the marker well inside.
        const double offsetNow = double(markerNs - nowNs) / schedule.byteNs;
        if (offsetNow >= schedule.aimedOffset - schedule.guard)
            return Aim{nowNs, markerNs};
    }
    return std::nullopt;
}

} // namespace capture
