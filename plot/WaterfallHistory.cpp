/*
 * Keeps the newest captures in a ring of fixed slots: add() steps newest_ forward and overwrites
 * the oldest slot once full, and readers turn an age into a slot through slotOf().
 */
#include "plot/WaterfallHistory.h"

#include <algorithm>

namespace plot {

WaterfallHistory::WaterfallHistory(int capacity)
    : capacity_(std::max(1, capacity))
{}

void WaterfallHistory::add(const capture::SampleArray &samples, qint64 msecsSinceEpoch)
{
    if (rows_.empty()) {
        rows_.resize(std::size_t(capacity_) * RowLength);
        times_.resize(std::size_t(capacity_));
        rows_.shrink_to_fit();
        times_.shrink_to_fit();
    }
    newest_ = (newest_ + 1) % capacity_;
    std::copy_n(samples.begin() + 1, RowLength, rows_.begin() + std::ptrdiff_t(newest_) * RowLength);
    times_[std::size_t(newest_)] = msecsSinceEpoch;
    size_ = std::min(size_ + 1, capacity_);
    ++added_;
}

void WaterfallHistory::clear()
{
    // The storage and added_ stay as they are; the next add() starts again at slot 0.
    newest_ = -1;
    size_ = 0;
}

int WaterfallHistory::slotOf(int age) const
{
    Q_ASSERT(age >= 0 && age < size_);
    // Adding capacity_ keeps the remainder from going negative: with capacity 1000, newest_ 2 and
    // age 5 give slot 997.
    return (newest_ - age + capacity_) % capacity_;
}

const std::uint8_t *WaterfallHistory::row(int age) const
{
    return rows_.data() + std::ptrdiff_t(slotOf(age)) * RowLength;
}

qint64 WaterfallHistory::time(int age) const
{
    return times_[std::size_t(slotOf(age))];
}

std::size_t WaterfallHistory::bytesHeld() const
{
    return rows_.capacity() * sizeof(std::uint8_t) + times_.capacity() * sizeof(qint64);
}

} // namespace plot
