#include "bench/CaptureModel.h"

namespace bench {

// The model follows a capture over the stream's byte offsets instead of its
// bytes. Every frame is three status bytes, the 29-byte marker and samples,
// and no run of samples forms a marker, so a marker ends exactly where
// offset mod frameLength == 31.
//
// The rules, for one capture: each read delivers the next 256 bytes; the scan
// looks at positions 1..255 of a block, never at 0. A marker is found only
// when its 29 bytes lie wholly within positions 4..254 of one block, i.e.
// when it ends right before a scanned position i with 33 <= i <= 255; a marker
// split between two blocks is not seen. From the first marker on every
// scanned byte is a sample. A later marker ends the capture when more than
// 500 samples are stored; otherwise it ends after a whole block once more
// than 512 are.
//
// Where a capture starts within a frame is left to chance: the purge at its
// start throws away whatever arrived while the previous plot was drawn. So the
// ideal rate takes the mean over every starting offset within a frame.
namespace {
constexpr int MarkerEnd = 3 + 29 - 1;
constexpr int FirstMarkerTestPosition = 3 + 29 + 1;
constexpr int LaterMarkerEndsAbove = 500;
constexpr int BlockEndsAbove = 512;
// A frame length whose markers never fall wholly inside a block would read
// for ever; the model gives up there.
constexpr int MostBlocks = 10000;
} // namespace

CaptureModel::CaptureModel(int frameLength)
    : frameLength_(frameLength)
{
}

bool CaptureModel::markerEndsAt(long offset) const
{
    return offset % frameLength_ == MarkerEnd;
}

int CaptureModel::blocksPerCapture(long startOffset) const
{
    bool synced = false;
    int sampleCount = 1;
    for (int blocks = 1; blocks < MostBlocks; ++blocks) {
        const long blockStart = startOffset + long(blocks - 1) * BlockSize;
        for (int i = 1; i < BlockSize; ++i) {
            if (i >= FirstMarkerTestPosition && markerEndsAt(blockStart + i - 1)) {
                if (!synced)
                    sampleCount = 1;
                else if (sampleCount > LaterMarkerEndsAbove)
                    return blocks;
                synced = true;
            }
            if (synced)
                ++sampleCount;
        }
        if (sampleCount > BlockEndsAbove)
            return blocks;
    }
    return MostBlocks;
}

double CaptureModel::meanBlocksPerCapture() const
{
    long total = 0;
    for (long start = 0; start < frameLength_; ++start)
        total += blocksPerCapture(start);
    return double(total) / frameLength_;
}

double CaptureModel::idealCapturesPerSecond(double bytesPerSecond) const
{
    return bytesPerSecond / (BlockSize * meanBlocksPerCapture());
}

} // namespace bench
