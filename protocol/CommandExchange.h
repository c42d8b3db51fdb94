#pragma once

#include "protocol/Reply.h"

#include "seriallink/SerialPort.h"

namespace protocol {

class CommandFrame;

// The steps a command handler composes, in the order it needs them: purge,
// send, pause, read. Each step blocks the calling thread; none processes
// window events.
class CommandExchange {
public:
    // The pause after sending for the commands that wait before reading.
    static constexpr int ReplyPauseMs = 10;
    // The pause after the hardware test's message.
    static constexpr int HardwareTestPauseMs = 100;

    explicit CommandExchange(seriallink::CommandPort &port)
        : port_(port)
    {}

    // Discards whatever arrived before the command.
    void purge();
    // One write per byte, in frame order; the writes' results are not examined.
    void send(const CommandFrame &frame);
    // Sleeps the calling thread.
    void pause(int milliseconds);
    // One read of the port; the reply as that read left the receive buffer.
    Reply read();

private:
    seriallink::CommandPort &port_;
};

} // namespace protocol
