#include "spectrum/CaptureLoop.h"

#include "seriallink/SerialPort.h"

#include <chrono>
#include <thread>

namespace spectrum {

namespace {
// Positions that no read of this capture has refreshed yet read as FFh.
constexpr std::uint8_t UnreadByte = 0xFF;
} // namespace

void runCapture(seriallink::SerialPort &port, FrameCapture &capture, CaptureHooks hooks)
{
    const auto pumpEvents = [&hooks] {
        if (hooks.pumpEvents)
            hooks.pumpEvents();
    };
    const FrameCapture::FirstMarkerHandler onFirstMarker =
        [&hooks, &pumpEvents](std::uint8_t jumperByte, std::uint8_t buttonByte) {
            if (hooks.showStatus)
                hooks.showStatus(jumperByte, buttonByte);
            pumpEvents();
        };

    port.ClrCom();
    if (hooks.purged)
        hooks.purged();
    capture.begin();
    port.fillRxBuffer(1, seriallink::RxBufferSize - 1, UnreadByte);
    pumpEvents();

    for (;;) {
        pumpEvents();
        const int count = port.ReadPort();
        if (hooks.blockRead)
            hooks.blockRead(port.RxBuffer(), count);
        // With no port open the read returns at once; a capture that goes on
        // waits as on a silent line instead of spinning.
        if (port.PortHandle() < 0 && capture.CaptureRunning)
            std::this_thread::sleep_for(std::chrono::milliseconds(seriallink::SerialPort::ReadTimeoutMs));
        // Only what this read delivered is scanned: a short read or a silent
        // line adds no samples made of older bytes.
        if (capture.scanBlock(port.RxBuffer(), port.RxDelivered(), onFirstMarker)
            == FrameCapture::BlockEnd::FrameComplete)
            return;
        if (capture.endsAfterBlock())
            return;
    }
}

} // namespace spectrum
