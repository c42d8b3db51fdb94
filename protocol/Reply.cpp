/*
 * Interprets a copied receive buffer, with digit() as the one place that hides undelivered
 * positions from value().
 */
#include "protocol/Reply.h"

#include "protocol/CommandFrame.h"

#include <algorithm>

namespace protocol {

// The clamp keeps every index below delivered_ inside the buffer.
Reply::Reply(const seriallink::RxBlock &buffer, int delivered)
    : buffer_(buffer)
    , delivered_(std::clamp(delivered, 0, seriallink::RxBufferSize))
{}

bool Reply::confirmed() const
{
    return delivered_ >= 1 && buffer_[0] == Acknowledge;
}

std::uint8_t Reply::digit(int index) const
{
    if (index < 0 || index >= delivered_)
        return 0;
    return decoder(buffer_[static_cast<std::size_t>(index)]);
}

// "1A" gives 1 * 16 + 10 = 26. Undelivered digits still shift the result: four digits with only
// "1A" delivered give 1A00h.
std::uint32_t Reply::value(int firstIndex, int digitCount) const
{
    std::uint32_t result = 0;
    for (int i = 0; i < digitCount; ++i)
        result = result * 16 + digit(firstIndex + i);
    return result;
}

Reply Reply::overlaying(const Reply &earlier) const
{
    return Reply(buffer_, std::max(delivered_, earlier.delivered_));
}

} // namespace protocol
