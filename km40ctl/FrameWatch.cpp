/*
 * Each poll looks for a reason to end the capture early; the first one found is kept and stops the
 * frame.
 */
#include "km40ctl/FrameWatch.h"

#include "km40ctl/CtlSignals.h"

namespace km40ctl {

FrameWatch::FrameWatch(seriallink::SerialPort &port, capture::FrameCapture &frame, int timeoutMs)
    : port_(port)
    , frame_(frame)
    , timeoutMs_(timeoutMs)
{
    // Started here so that a poll before purged() already has a running clock to measure by.
    clock_.start();
}

void FrameWatch::firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte)
{
    jumperByte_ = jumperByte;
    buttonByte_ = buttonByte;
}

void FrameWatch::pumpEvents()
{
    if (stop_ != Stop::None)
        return;
    if (pendingSignal() != 0)
        stop_ = Stop::Signal;
    else if (port_.lineLost() || port_.checkLine())
        stop_ = Stop::LineLost;
    else if (clock_.elapsed() > timeoutMs_)
        stop_ = Stop::TimedOut;
    if (stop_ != Stop::None)
        frame_.stop();
}

} // namespace km40ctl
