#pragma once

namespace bench {

// How many captures per second the capture rules allow on an endless analyzer
// stream, if reading and scanning took no time at all.
class CaptureModel {
public:
    static constexpr int BlockSize = 256;

    explicit CaptureModel(int frameLength);

    // Blocks one capture reads when its first block starts `startOffset`
    // bytes into the stream (frame 0 starts at offset 0).
    int blocksPerCapture(long startOffset) const;

    // The mean over every place a capture can start within a frame.
    double meanBlocksPerCapture() const;

    // At a line delivering `bytesPerSecond`, a capture costs its blocks'
    // time on the line and nothing else.
    double idealCapturesPerSecond(double bytesPerSecond) const;

private:
    bool markerEndsAt(long offset) const;

    int frameLength_;
};

} // namespace bench
