#pragma once

#include "seriallink/RxBlock.h"

#include <cstdint>

namespace capture {

// Who runs a capture and sees it go: the program's window, or a textual
// front end. Every call comes on the capture's thread, from inside runCapture.
class CaptureObserver {
public:
    // Lets pending events run (Stop, the window's close, repaints, and
    // possibly another capture nested inside this one).
    virtual void pumpEvents() = 0;
    // The capture's first marker, with the status bytes that stand in front
    // of it; events run right after.
    virtual void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte)
    {
        static_cast<void>(jumperByte);
        static_cast<void>(buttonByte);
    }
    // The purge that starts a capture, and every read with the count it
    // delivered, for timing the next capture's purge (PurgeTiming).
    virtual void purged() {}
    virtual void blockRead(const seriallink::RxBlock &block, int count)
    {
        static_cast<void>(block);
        static_cast<void>(count);
    }

protected:
    ~CaptureObserver() = default;
};

} // namespace capture
