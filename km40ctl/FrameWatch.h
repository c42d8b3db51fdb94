#pragma once

#include "capture/CaptureObserver.h"
#include "capture/FrameCapture.h"
#include "seriallink/SerialPort.h"

#include <QElapsedTimer>

#include <cstdint>

namespace km40ctl {

// Watches one frame's capture: a signal, a lost line, or the time-out from
// the purge on ends it at the next read.
class FrameWatch : public capture::CaptureObserver {
public:
    // What ended the capture before its end.
    enum class Stop { None, Signal, LineLost, TimedOut };

    FrameWatch(seriallink::SerialPort &port, capture::FrameCapture &frame, int timeoutMs);

    void purged() override { clock_.restart(); }
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override;
    void pumpEvents() override;

    Stop stop() const { return port_.lineLost() ? Stop::LineLost : stop_; }
    std::uint8_t jumperByte() const { return jumperByte_; }
    std::uint8_t buttonByte() const { return buttonByte_; }

private:
    seriallink::SerialPort &port_;
    capture::FrameCapture &frame_;
    QElapsedTimer clock_;
    int timeoutMs_;
    Stop stop_ = Stop::None;
    std::uint8_t jumperByte_ = 0;
    std::uint8_t buttonByte_ = 0;
};

} // namespace km40ctl
