#pragma once

#include "capture/Samples.h"
#include "plot/PlotGeometry.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plot {

// The captures a waterfall shows: for each, the 510 sample bytes the plot
// draws and the clock time it ended at, newest first, at most capacity() of
// them. Storage for the whole capacity is taken with the first row and never
// grows: a run of any length holds the same bytes.
class WaterfallHistory {
public:
    static constexpr int RowLength = PlotGeometry::TraceSampleCount;
    static constexpr int DefaultCapacity = 1000;

    explicit WaterfallHistory(int capacity = DefaultCapacity);

    // Samples 1 to 510 of a capture that ended at `msecsSinceEpoch`; the
    // oldest row goes once the history is full.
    void add(const capture::SampleArray &samples, qint64 msecsSinceEpoch);
    void clear();

    int size() const { return size_; }
    int capacity() const { return capacity_; }
    bool isEmpty() const { return size_ == 0; }
    // How many rows were ever added; tells a viewer how far it is behind.
    quint64 added() const { return added_; }

    // Age 0 is the newest row. The row's byte k - 1 is sample k.
    const std::uint8_t *row(int age) const;
    std::uint8_t sample(int age, int index) const { return row(age)[index - 1]; }
    qint64 time(int age) const;

    // What the rows and their times take in memory.
    std::size_t bytesHeld() const;

private:
    int slotOf(int age) const;

    int capacity_;
    std::vector<std::uint8_t> rows_;
    std::vector<qint64> times_;
    int newest_ = -1; // slot of age 0
    int size_ = 0;
    quint64 added_ = 0;
};

} // namespace plot
