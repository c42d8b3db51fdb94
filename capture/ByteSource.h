#pragma once

#include "seriallink/RxBlock.h"
#include "seriallink/SerialPort.h"

namespace capture {

// Where a capture's bytes come from: the program's serial port, or a
// recording played back (RecordingPlayer). A read behaves as the port's: it
// fills the block from index 0 on and returns the count, at most
// seriallink::RxBufferSize; 0 is a silent read.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Drops what came before a capture starts.
    virtual void purge() = 0;
    virtual int read(seriallink::RxBlock &block) = 0;
    // False when reads return nothing at once (no port open, a recording
    // played to its end): the capture loop then waits as on a silent line.
    virtual bool isOpen() const = 0;
};

// The serial port as a byte source, unchanged.
class PortByteSource final : public ByteSource {
public:
    explicit PortByteSource(seriallink::SerialPort &port)
        : port_(port)
    {}
    void purge() override;
    int read(seriallink::RxBlock &block) override;
    bool isOpen() const override;

private:
    seriallink::SerialPort &port_;
};

} // namespace capture
