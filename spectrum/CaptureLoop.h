#pragma once

#include "spectrum/FrameCapture.h"

#include <functional>

namespace seriallink {
class SerialPort;
}

namespace spectrum {

// What each program's window hands to a capture.
struct CaptureHooks {
    // Lets pending window events run (Stop, the window's close, repaints, and
    // possibly another capture nested inside this one).
    std::function<void()> pumpEvents;
    // Shows the status bytes of the first marker on the window's indicators.
    FrameCapture::FirstMarkerHandler showStatus;
    // Told of the purge and of every read with the count it delivered, for
    // timing the next capture's purge (PurgeTiming).
    std::function<void()> purged;
    std::function<void(const seriallink::RxBlock &block, int count)> blockRead;
};

// One capture on the program's port and capture state: purges the port,
// starts the state, marks the receive buffer with FFh, then reads and scans
// block after block until the frame is complete or CaptureRunning is cleared.
// Events run once before the first read, before every read, and after the
// indicators have been updated at the first marker.
void runCapture(seriallink::SerialPort &port, FrameCapture &capture, CaptureHooks hooks);

} // namespace spectrum
