#pragma once

#include "capture/Samples.h"

#include <array>
#include <deque>

namespace capture {

// The values of the samples a plot's trace runs through: element k - 1 holds
// sample k (1 to 510), as sampleValue counts it or as a mean of such values.
inline constexpr int TraceLength = 510;
using TraceValues = std::array<double, TraceLength>;

// The values of the trace the plot draws from `samples`.
TraceValues traceValues(const SampleArray &samples);

// What the captures since the last reset had in common, sample by sample:
// where each sample stood highest on the plot, where lowest, and the mean
// over the last few captures. Values are sampleValue's, as the plot's height
// uses them: a level drawn higher (a stronger signal, as the axis reads)
// has the smaller value, so the highest point a sample reached is its
// smallest value.
class TraceStatistics {
public:
    static constexpr int DefaultAveragedFrames = 8;
    static constexpr int MaxAveragedFrames = 32;

    // Takes in a capture's samples (indices 1 to 510).
    void add(const SampleArray &samples);
    // Forgets every capture taken in.
    void reset();

    // How many of the last captures the mean covers: 1 to MaxAveragedFrames.
    // The captures already taken in count at once: no reset is needed.
    void setAveragedFrames(int frames);
    int averagedFrames() const { return averagedFrames_; }

    // Captures taken in since the last reset.
    int frameCount() const { return frameCount_; }
    bool isEmpty() const { return frameCount_ == 0; }

    // Meaningful once a capture was taken in; all zero before.
    const TraceValues &highest() const { return highest_; }
    const TraceValues &lowest() const { return lowest_; }
    // The mean of the last averagedFrames() captures, or of all captures
    // taken in while there are fewer.
    TraceValues mean() const;

private:
    int averagedFrames_ = DefaultAveragedFrames;
    int frameCount_ = 0;
    TraceValues highest_{}; // the smallest values
    TraceValues lowest_{}; // the largest
    // The last MaxAveragedFrames captures, newest at the back.
    std::deque<TraceValues> recent_;
};

} // namespace capture
