// The frame scanner fed an arbitrary stream of reads.
//
// The input is a sequence of reads, each a control byte, a count byte and
// then `count` bytes (fewer at the end of the input) that land in the receive
// buffer from index 0 on; the rest of the buffer keeps what earlier reads
// left, as after a short read of the port, and only the `count` bytes that
// the read delivered are scanned. Control byte:
//   bit 0     adds 256 to the count (counts above 256 are cut to 256)
//   bit 1     the first marker found while scanning this block runs a whole
//             nested capture on the same state and buffer, as the window's
//             event pump can (deeper than the console lets "Старт" go, so
//             that nested captures can fill the sample room)
//   bit 2     Stop: the capture is stopped after this block
// Captures run like the capture loop: begin, mark the buffer with FFh, then
// read and scan until the frame is complete or the capture ends.

#include "capture/FrameCapture.h"
#include "capture/Samples.h"
#include "seriallink/SerialPort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using capture::FrameCapture;
using seriallink::RxBlock;
using seriallink::RxBufferSize;

// The console ignores a "Старт" once four captures run; seven levels of
// nesting more than fill the sample room (766 + 6 x 255 > 2051).
constexpr int MaxNesting = 12;
constexpr std::uint8_t UnusedSlotCanary = 0xA5;

enum ControlBit : std::uint8_t {
    CountHighBit = 0x01,
    NestAtFirstMarker = 0x02,
    StopAfterBlock = 0x04,
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "frame scanner invariant broken: %s\n", what);
    std::abort();
}

class ReadStream {
public:
    ReadStream(const std::uint8_t *data, std::size_t size)
        : data_(data)
        , size_(size)
    {}

    // The next read into `buffer` with the count it delivered, or false when
    // the input is used up.
    bool read(RxBlock &buffer, int &delivered, std::uint8_t &control)
    {
        if (at_ + 2 > size_)
            return false;
        control = data_[at_++];
        std::size_t count = data_[at_++] + ((control & CountHighBit) ? 256u : 0u);
        if (count > std::size_t(RxBufferSize))
            count = RxBufferSize;
        if (count > size_ - at_)
            count = size_ - at_;
        std::memcpy(buffer.data(), data_ + at_, count);
        at_ += count;
        delivered = int(count);
        return true;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class ScannerRun {
public:
    ScannerRun(const std::uint8_t *data, std::size_t size)
        : stream_(data, size)
        , capture_(std::make_unique<FrameCapture>())
        , rxBuffer_(std::make_unique<RxBlock>())
    {
        capture::SampleArray canary{};
        canary[0] = UnusedSlotCanary;
        capture_->setSamples(canary, 1);
    }

    void run()
    {
        capture(0);
        checkInvariants();
    }

private:
    // One capture as the capture loop runs it.
    void capture(int depth)
    {
        FrameCapture &state = *capture_;
        state.begin();
        for (int i = 1; i < RxBufferSize; ++i)
            (*rxBuffer_)[std::size_t(i)] = 0xFF;
        delivered_ = std::min(delivered_, 1);

        bool nested = false;
        const FrameCapture::FirstMarkerHandler onFirstMarker = [this, depth, &nested](std::uint8_t, std::uint8_t) {
            if (nestPending_ && depth < MaxNesting) {
                nestPending_ = false;
                nested = true;
                capture(depth + 1);
            }
        };

        for (;;) {
            std::uint8_t control = 0;
            if (!stream_.read(*rxBuffer_, delivered_, control))
                return;
            nestPending_ = (control & NestAtFirstMarker) != 0;
            nested = false;
            const int countBefore = state.sampleCount();
            const int delivered = delivered_;
            const FrameCapture::BlockEnd end = state.scanBlock(*rxBuffer_, delivered_, onFirstMarker);
            nestPending_ = false;
            checkInvariants();
            // Without a nested capture, a block adds at most the samples that
            // its read delivered (position 0 is never one).
            if (!nested && state.sampleCount() - countBefore > std::max(delivered - 1, 0))
                fail("a block stored more samples than its read delivered");
            if (control & StopAfterBlock)
                state.stop();
            if (end == FrameCapture::BlockEnd::FrameComplete) {
                if (state.sampleCount() <= FrameCapture::LaterMarkerEndsAbove)
                    fail("a frame completed at a marker with too few samples");
                return;
            }
            if (state.endsAfterBlock())
                return;
        }
    }

    void checkInvariants() const
    {
        const FrameCapture &state = *capture_;
        if (state.sampleCount() < 1 || state.sampleCount() > capture::SampleRoom + 1)
            fail("sampleCount outside 1..SampleRoom+1");
        if (!state.synced() && state.sampleCount() != 1)
            fail("samples stored before the first marker");
        if (state.samples()[0] != UnusedSlotCanary)
            fail("slot 0 of the samples was written");
    }

    ReadStream stream_;
    // On the heap, so that a write past Samples or the buffer hits a redzone.
    std::unique_ptr<FrameCapture> capture_;
    std::unique_ptr<RxBlock> rxBuffer_;
    int delivered_ = 0;
    bool nestPending_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ScannerRun(data, size).run();
    return 0;
}
