#pragma once

#include "capture/CaptureObserver.h"
#include "capture/FrameCapture.h"
#include "seriallink/SerialPort.h"

namespace capture {

class ByteSource;

// One capture on the program's port and capture state: purges the port,
// starts the state, marks the capture's receive block unread, then reads into
// it and scans block after block until the frame is complete or
// the capture is stopped. Events run once before the first read, before
// every read, and after the observer has been told of the first marker.
void runCapture(seriallink::SerialPort &port, FrameCapture &capture, CaptureObserver &observer);
// The same on any source of the stream's bytes (a recording played back).
void runCapture(ByteSource &source, FrameCapture &capture, CaptureObserver &observer);

} // namespace capture
