/*
 * Turns received blocks into the samples of one frame. begin() resets the capture, scanRead()
 * scans what a read put into the shared block, and endsAfterBlock() tells whether the capture is
 * over once a block has been scanned. The scan and any nested capture work on the same fields, so
 * their values can change while the first-marker handler runs.
 */
#include "capture/FrameCapture.h"

#include "capture/SampleTable.h"

#include <algorithm>

namespace capture {

namespace {
// A marker needs its three status bytes in front of it and position 0 is
// never examined, so the first position a marker can end before is 33.
constexpr int FirstMarkerTestPosition = 3 + SyncMarkerLength + 1;
// At the earliest test position, 33, these offsets reach index 1 and index 2; the third status
// byte, at index 3, is not handed on.
constexpr int JumperByteOffset = SyncMarkerLength + 3;
constexpr int ButtonByteOffset = SyncMarkerLength + 2;
// What positions that no read of the capture has refreshed yet hold.
constexpr std::uint8_t UnreadByte = 0xFF;
} // namespace

void FrameCapture::begin()
{
    synced_ = false;
    running_ = true;
    // Slots count from 1, so 1 means empty; the old samples stay in place.
    sampleCount_ = 1;
}

void FrameCapture::setSamples(const SampleArray &samples, int count)
{
    samples_ = samples;
    // SampleRoom + 1 is the full state, in which store() drops further samples.
    sampleCount_ = std::clamp(count, 1, SampleRoom + 1);
    synced_ = sampleCount_ > 1;
}

bool FrameCapture::holdsWholeTrace() const
{
    return synced_ && sampleCount_ - SampleTable::FirstIndex >= SampleTable::SamplesPerFrame;
}

void FrameCapture::markUnread()
{
    // Index 0 is left alone because no scan looks at it. With delivered_ at most 1, a scan bounded
    // by it ends before its first step.
    std::fill(rxBuffer_.begin() + 1, rxBuffer_.end(), UnreadByte);
    delivered_ = std::min(delivered_, 1);
}

FrameCapture::BlockEnd FrameCapture::scanRead(int count, const FirstMarkerHandler &onFirstMarker)
{
    // The member itself is passed on, not `count`, so that a nested read's new count reaches the
    // loop that is already running.
    delivered_ = count;
    return scanBlock(rxBuffer_, delivered_, onFirstMarker);
}

FrameCapture::BlockEnd FrameCapture::scanBlock(const seriallink::RxBlock &rxBuffer,
                                               const FirstMarkerHandler &onFirstMarker)
{
    static constexpr int WholeBlock = seriallink::RxBufferSize;
    return scanBlock(rxBuffer, WholeBlock, onFirstMarker);
}

FrameCapture::BlockEnd FrameCapture::scanBlock(const seriallink::RxBlock &rxBuffer, const int &delivered,
                                               const FirstMarkerHandler &onFirstMarker)
{
    for (int i = 1; i < delivered && i < seriallink::RxBufferSize; ++i) {
        // Testing before storing makes the byte right after the first marker slot 1. A marker
        // whose last byte is at index 255 has no later position in the block and is not found.
        if (i >= FirstMarkerTestPosition && markerEndsBefore(rxBuffer, i)) {
            if (!synced_) {
                sampleCount_ = 1;
                if (onFirstMarker)
                    onFirstMarker(rxBuffer[std::size_t(i - JumperByteOffset)],
                                  rxBuffer[std::size_t(i - ButtonByteOffset)]);
            }
            // Read again: a nested capture may have run inside the handler.
            if (synced_ && sampleCount_ > LaterMarkerEndsAbove)
                return BlockEnd::FrameComplete;
            // Set after the handler, since a nested begin() may have cleared it.
            synced_ = true;
        }
        if (synced_)
            store(rxBuffer[std::size_t(i)]);
    }
    return BlockEnd::Scanned;
}

bool FrameCapture::endsAfterBlock() const
{
    return !running_ || sampleCount_ > BlockEndsAbove;
}

bool FrameCapture::markerEndsBefore(const seriallink::RxBlock &rxBuffer, int i)
{
    // Needs i to be at least SyncMarkerLength, or the start would fall before the block.
    const std::size_t start = std::size_t(i - SyncMarkerLength);
    for (std::size_t k = 0; k < std::size_t(SyncMarkerLength); ++k) {
        if (rxBuffer[start + k] != std::uint8_t(SyncMarkerFirstByte + k))
            return false;
    }
    return true;
}

void FrameCapture::store(std::uint8_t sample)
{
    if (sampleCount_ < 1 || sampleCount_ > SampleRoom)
        return;
    samples_[std::size_t(sampleCount_)] = sample;
    ++sampleCount_;
}

} // namespace capture
