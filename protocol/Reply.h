#pragma once

#include "seriallink/RxBlock.h"

#include <cstdint>

namespace protocol {

// The receiver's answer to a command, as one read left the receive buffer:
// 'M' at index 0 acknowledges, the data digits start at index 3.
//
// Only the positions this read delivered belong to the answer. The receive
// buffer is never cleared, so the positions behind them still hold an older
// reply; reading those would confirm a command the receiver never answered,
// or show an older value. They therefore count like a non-digit: 0.
class Reply {
public:
    static constexpr char Acknowledge = 'M';
    static constexpr int DataStart = 3;

    Reply() = default;
    // A copy of `buffer` as it stands right after a read that delivered
    // `delivered` bytes (a negative count is taken as 0).
    Reply(const seriallink::RxBlock &buffer, int delivered);

    int delivered() const { return delivered_; }
    const seriallink::RxBlock &buffer() const { return buffer_; }

    // The read delivered at least one byte and the first one is 'M'.
    bool confirmed() const;

    // The digit value at `index`, or 0 for a position this read did not
    // deliver.
    std::uint8_t digit(int index) const;

    // The unsigned number whose base-16 digits stand at `firstIndex` onwards,
    // most significant first.
    std::uint32_t value(int firstIndex, int digitCount) const;

    // This read, taken after `earlier` read of the same command: the buffer
    // as this read left it, where every position that either read delivered
    // belongs to the command's answer.
    Reply overlaying(const Reply &earlier) const;

private:
    seriallink::RxBlock buffer_{};
    int delivered_ = 0;
};

} // namespace protocol
