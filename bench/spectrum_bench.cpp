// Time spent beside the serial line per capture: scanning one received block
// and drawing one plot into the window's layer. Prints one figure per line,
// in microseconds.
#include "spectrum/FrameCapture.h"
#include "spectrum/SpectrumPlot.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double microsecondsPerRun(int runs, Work &&work)
{
    const auto start = Clock::now();
    for (int run = 0; run < runs; ++run)
        work();
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    return spent.count() / runs;
}

seriallink::RxBlock streamBlock()
{
    seriallink::RxBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = std::uint8_t(0x20 + (i * 37) % 0xC0);
    return block;
}

seriallink::RxBlock blockWithFrameHead()
{
    seriallink::RxBlock block = streamBlock();
    block[97] = 0x81;
    block[98] = 0xF1;
    for (int k = 0; k < spectrum::SyncMarkerLength; ++k)
        block[std::size_t(100 + k)] = std::uint8_t(spectrum::SyncMarkerFirstByte + k);
    return block;
}

// A noise floor a few units high with some carriers standing out of it.
spectrum::SampleArray spectrumLikeSamples()
{
    spectrum::SampleArray samples{};
    std::uint32_t seed = 1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        double level = 6 + double(seed >> 29);
        for (double carrier : {60.0, 170.0, 333.0, 420.0})
            level += 90 * std::exp(-(double(i) - carrier) * (double(i) - carrier) / 18);
        samples[i] = std::uint8_t(std::lround(std::min(level, 127.0)));
    }
    return samples;
}

// Every sample at the other extreme from its neighbour: the costliest trace.
spectrum::SampleArray extremeSamples()
{
    spectrum::SampleArray samples{};
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 2 ? 0x7F : 0x80;
    return samples;
}

} // namespace

int main()
{
    int sink = 0;
    const spectrum::FrameCapture::FirstMarkerHandler onFirstMarker = [&sink](std::uint8_t j, std::uint8_t b) {
        sink += j + b;
    };

    // Waiting for the marker: a block without one.
    const seriallink::RxBlock plainBlock = streamBlock();
    spectrum::FrameCapture waiting;
    const double scanWaitingUs = microsecondsPerRun(200000, [&] {
        waiting.begin();
        waiting.scanBlock(plainBlock, onFirstMarker);
    });

    // Finding the marker and storing the bytes behind it.
    const seriallink::RxBlock headBlock = blockWithFrameHead();
    spectrum::FrameCapture syncing;
    const double scanSyncingUs = microsecondsPerRun(200000, [&] {
        syncing.begin();
        syncing.scanBlock(headBlock, onFirstMarker);
    });

    // The console's geometry on a client area of its size.
    spectrum::SpectrumPlot plot(spectrum::PlotGeometry(320, 350));
    const spectrum::SampleArray typical = spectrumLikeSamples();
    const double plotUs = microsecondsPerRun(1000, [&] { plot.plot(typical); });
    const spectrum::SampleArray extremes = extremeSamples();
    const double plotExtremesUs = microsecondsPerRun(200, [&] { plot.plot(extremes); });

    std::printf("scan_block_us %.3f\n", scanWaitingUs);
    std::printf("scan_block_synced_us %.3f\n", scanSyncingUs);
    std::printf("plot_us %.1f\n", plotUs);
    std::printf("plot_extremes_us %.1f\n", plotExtremesUs);
    return sink == -1 ? 1 : 0;
}
