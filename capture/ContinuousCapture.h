#pragma once

#include "capture/CaptureObserver.h"
#include "capture/FrameCapture.h"
#include "capture/PurgeTiming.h"
#include "seriallink/SerialPort.h"

#include <QElapsedTimer>

namespace capture {

class ByteSource;

// The captures of a program on its one capture state: a single capture,
// captures back to back until a stop ("Автозапуск", the monitor's stream),
// and captures nested in one another when a capture's events start another.
// Between captures of a run the next purge waits for the time PurgeTiming
// plans, letting events run meanwhile.
class ContinuousCapture : private CaptureObserver {
public:
    // Who runs the captures: sees each of them go (pending events, the purge
    // that starts it, the first marker) and is told when one has ended, its samples complete.
    class Host : public CaptureObserver {
    public:
        virtual void captureEnded() = 0;

    protected:
        ~Host() = default;
    };

    // A capture asked for while this many run nested in one another is not
    // started: the nesting has a floor.
    static constexpr int MaxNested = 4;

    explicit ContinuousCapture(Host &host);

    FrameCapture &frame() { return capture_; }
    const FrameCapture &frame() const { return capture_; }
    // Captures running now, nested ones included.
    int running() const { return running_; }
    // True while captures run back to back (untilStopped()), between them too.
    bool runningUntilStopped() const { return loops_ > 0; }
    bool mayStartAnother() const { return running_ < MaxNested; }
    // The status bytes in front of the latest first marker (0, 0 before any).
    std::uint8_t lastJumperByte() const { return lastJumperByte_; }
    std::uint8_t lastButtonByte() const { return lastButtonByte_; }

    // One capture on `port`; the host hears of its end before this returns.
    void receive(seriallink::SerialPort &port);
    // Captures back to back, letting events run after each, until the
    // capture state is stopped.
    void untilStopped(seriallink::SerialPort &port);
    // The same on any source of the stream's bytes (a recording played back).
    void receive(ByteSource &source);
    void untilStopped(ByteSource &source);

private:
    void pumpEvents() override { host_.pumpEvents(); }
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override
    {
        lastJumperByte_ = jumperByte;
        lastButtonByte_ = buttonByte;
        host_.firstMarker(jumperByte, buttonByte);
    }
    void purged() override;
    void blockRead(const seriallink::RxBlock &block, int count) override;
    // Lets events run until the timed purge of the next capture is due, or
    // until the capture state is stopped.
    void waitForPurgeTime();

    Host &host_;
    FrameCapture capture_;
    PurgeTiming purgeTiming_;
    QElapsedTimer clock_;
    int running_ = 0;
    int loops_ = 0;
    std::uint8_t lastJumperByte_ = 0;
    std::uint8_t lastButtonByte_ = 0;
};

} // namespace capture
