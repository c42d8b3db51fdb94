#include "capture/CaptureLoop.h"

#include "capture/ByteSource.h"
#include "seriallink/SerialPort.h"

#include <chrono>
#include <thread>

namespace capture {

void PortByteSource::purge()
{
    port_.purge();
}

int PortByteSource::read(seriallink::RxBlock &block)
{
    return port_.read(block);
}

bool PortByteSource::isOpen() const
{
    return port_.isOpen();
}

void runCapture(seriallink::SerialPort &port, FrameCapture &capture, CaptureObserver &observer)
{
    PortByteSource source(port);
    runCapture(source, capture, observer);
}

void runCapture(ByteSource &port, FrameCapture &capture, CaptureObserver &observer)
{
    const FrameCapture::FirstMarkerHandler onFirstMarker = [&observer](std::uint8_t jumperByte,
                                                                       std::uint8_t buttonByte) {
        observer.firstMarker(jumperByte, buttonByte);
        observer.pumpEvents();
    };

    port.purge();
    observer.purged();
    capture.begin();
    capture.markUnread();
    observer.pumpEvents();

    for (;;) {
        observer.pumpEvents();
        const int count = port.read(capture.RxBuffer());
        observer.blockRead(capture.RxBuffer(), count);
        // With no port open the read returns at once; a capture that goes on
        // waits as on a silent line instead of spinning.
        if (!port.isOpen() && capture.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(seriallink::SerialPort::ReadTimeoutMs));
        // Only what this read delivered is scanned: a short read or a silent
        // line adds no samples made of older bytes.
        if (capture.scanRead(count, onFirstMarker) == FrameCapture::BlockEnd::FrameComplete)
            return;
        if (capture.endsAfterBlock())
            return;
    }
}

} // namespace capture
