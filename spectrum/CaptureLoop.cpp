#include "spectrum/CaptureLoop.h"

#include "seriallink/SerialPort.h"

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
        // The count does not matter: positions this read did not reach hold
        // what the previous block left there, and are scanned again.
        const int count = port.ReadPort();
        if (hooks.blockRead)
            hooks.blockRead(port.RxBuffer(), count);
        if (capture.scanBlock(port.RxBuffer(), onFirstMarker) == FrameCapture::BlockEnd::FrameComplete)
            return;
        if (capture.endsAfterBlock())
            return;
    }
}

} // namespace spectrum
