/*
 * Keeps running extremes and a window of recent captures, each first turned into values by
 * traceValues(). The extremes cover everything since reset(), while mean() is worked out afresh
 * from the window on each call.
 */
#include "capture/TraceStatistics.h"

#include <algorithm>

namespace capture {

TraceValues traceValues(const SampleArray &samples)
{
    TraceValues values{};
    for (int k = 1; k <= TraceLength; ++k)
        values[std::size_t(k - 1)] = sampleValue(samples[std::size_t(k)]);
    return values;
}

void TraceStatistics::add(const SampleArray &samples)
{
    const TraceValues values = traceValues(samples);
    // The first capture sets both extremes: starting from zeros, a lone value of 40 would leave
    // highest_ at 0.
    if (frameCount_ == 0) {
        highest_ = values;
        lowest_ = values;
    } else {
        for (std::size_t i = 0; i < values.size(); ++i) {
            highest_[i] = std::min(highest_[i], values[i]);
            lowest_[i] = std::max(lowest_[i], values[i]);
        }
    }
    ++frameCount_;
    recent_.push_back(values);
    // Trimmed to 32 captures whatever averagedFrames_ says, so that a larger setting finds its
    // captures already there.
    if (int(recent_.size()) > MaxAveragedFrames)
        recent_.pop_front();
}

void TraceStatistics::reset()
{
    frameCount_ = 0;
    highest_ = {};
    lowest_ = {};
    recent_.clear();
}

void TraceStatistics::setAveragedFrames(int frames)
{
    averagedFrames_ = std::clamp(frames, 1, MaxAveragedFrames);
}

TraceValues TraceStatistics::mean() const
{
    TraceValues sum{};
    const int count = std::min(averagedFrames_, int(recent_.size()));
    if (count == 0)
        return sum;
    // Integers summed exactly, so that the mean never depends on the order.
    std::array<int, TraceLength> total{};
    // The stored values are whole numbers, so the cast loses nothing, and a total stays within 32
    // * 127 = 4064.
    for (auto frame = recent_.end() - count; frame != recent_.end(); ++frame)
        for (std::size_t i = 0; i < total.size(); ++i)
            total[i] += int((*frame)[i]);
    for (std::size_t i = 0; i < total.size(); ++i)
        sum[i] = double(total[i]) / count;
    return sum;
}

} // namespace capture
