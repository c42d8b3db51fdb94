#pragma once

#include "capture/Samples.h"
#include "seriallink/RxBlock.h"

#include <cstdint>
#include <functional>

namespace capture {

// The analyzer stream: two status bytes and one more byte, then the sync
// marker 03h, 04h, ... 1Fh, then the spectrum samples up to the next frame.
inline constexpr int SyncMarkerLength = 29;
inline constexpr std::uint8_t SyncMarkerFirstByte = 0x03;

// The capture state of a program (one instance, shared by every capture,
// nested ones included): the receive block its reads fill and the scan of it.
//
// A block is scanned at positions 1 to 255. From the first marker on, every
// scanned byte becomes a sample, the next frame's status bytes and marker too.
// A later marker ends the frame at once when sampleCount() exceeds
// LaterMarkerEndsAbove; otherwise the frame ends after a whole block once
// sampleCount() exceeds BlockEndsAbove, or once the capture has been stopped.
class FrameCapture {
public:
    // Called at the first marker of a capture with the status bytes that
    // stand in front of it. It may let window events run, and with them a
    // whole nested capture on this same state and receive buffer.
    using FirstMarkerHandler = std::function<void(std::uint8_t jumperByte, std::uint8_t buttonByte)>;

    enum class BlockEnd {
        Scanned, // every position of the block was scanned
        FrameComplete, // a later marker ended the frame inside the block
    };

    static constexpr int LaterMarkerEndsAbove = 500;
    static constexpr int BlockEndsAbove = 512;

    // The start of a capture: not synced, running, nothing stored yet.
    void begin();
    // Stop, closing the window, a signal or a lost line: the capture running
    // now (and every one it is nested in) ends after its current block, and
    // captures back to back start no further one.
    void stop() { running_ = false; }
    // True from begin() until stop().
    bool running() const { return running_; }
    // True once the current capture has found its first marker.
    bool synced() const { return synced_; }
    // True once the current capture has stored every sample a trace runs
    // through (SampleTable::SamplesPerFrame): none of them is left over
    // from an earlier capture.
    bool holdsWholeTrace() const;

    // The index of the next free slot of samples(): the current capture has
    // stored slots 1 to sampleCount() - 1.
    int sampleCount() const { return sampleCount_; }
    // Indexed from 1; slots beyond those the current capture has written keep
    // what earlier captures left.
    const SampleArray &samples() const { return samples_; }
    // Puts samples in place as a replay or a test sets them up: slots 1 to
    // count - 1 count as stored (count is clamped to 1..SampleRoom + 1), and
    // a count above 1 means the frame's first marker has been found. Whether
    // the capture runs is left as it is.
    void setSamples(const SampleArray &samples, int count);

    // The block the capture's reads fill from index 0 on, shared by nested
    // captures; never cleared.
    seriallink::RxBlock &RxBuffer() { return rxBuffer_; }
    const seriallink::RxBlock &RxBuffer() const { return rxBuffer_; }
    // How many bytes of RxBuffer the latest read delivered.
    int delivered() const { return delivered_; }
    // Positions 1 to 255 read as FFh until a read of this capture refreshes
    // them, and no longer count as delivered.
    void markUnread();
    // Scans the `count` bytes that a read has just put into RxBuffer. A
    // nested capture run by the handler reads into the same block; the scan
    // goes on with what it left.
    BlockEnd scanRead(int count, const FirstMarkerHandler &onFirstMarker);

    // Scans the positions from 1 on that the latest read delivered
    // (`delivered` bytes from index 0): bytes that an earlier read left
    // behind, or that never arrived, are not scanned again. The buffer and
    // the count are read through their references at every position: a
    // nested capture run by the handler reads anew, and the scan goes on with
    // what that capture left.
    BlockEnd scanBlock(const seriallink::RxBlock &rxBuffer, const int &delivered,
                       const FirstMarkerHandler &onFirstMarker);
    // A block that a read delivered whole.
    BlockEnd scanBlock(const seriallink::RxBlock &rxBuffer, const FirstMarkerHandler &onFirstMarker);

    // The test made after a whole block.
    bool endsAfterBlock() const;

    // True when the marker ends right before position i (i > 32).
    static bool markerEndsBefore(const seriallink::RxBlock &rxBuffer, int i);

private:
    // Stores into the next free slot; once the last slot is written, further
    // samples are dropped (nested captures could otherwise run past it).
    void store(std::uint8_t sample);

    bool running_ = false;
    bool synced_ = false;
    int sampleCount_ = 1;
    SampleArray samples_{};
    seriallink::RxBlock rxBuffer_{};
    int delivered_ = 0;
};

} // namespace capture
