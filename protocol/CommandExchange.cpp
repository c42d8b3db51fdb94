#include "protocol/CommandExchange.h"

#include "protocol/CommandFrame.h"

#include "seriallink/WireLog.h"

#include <chrono>
#include <thread>

namespace protocol {

void CommandExchange::purge()
{
    port_.purge();
}

void CommandExchange::send(const CommandFrame &frame)
{
    for (const char byte : frame.bytes())
        port_.writeByte(static_cast<std::uint8_t>(byte));
    // The frame is logged as the one unit the receiver reads, after its last
    // byte went out: the port sees single bytes and cannot tell where a
    // frame ends.
    seriallink::logWire(seriallink::WireEvent::Sent, frame.bytes());
}

void CommandExchange::pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

Reply CommandExchange::read()
{
    const int delivered = port_.readReply();
    return Reply(port_.replyBuffer(), delivered);
}

} // namespace protocol
