/*
 * Drives captures through runCapture while standing in as its observer, so the purge and every
 * read are stamped on one clock before the host hears of the purge. PurgeTiming turns those stamps
 * into the time of the following purge, and the back-to-back loop waits for it between captures.
 * The capture state's running flag decides whether that loop goes on.
 */
#include "capture/ContinuousCapture.h"

#include "capture/ByteSource.h"
#include "capture/CaptureLoop.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace capture {

ContinuousCapture::ContinuousCapture(Host &host)
    : host_(host)
{
    clock_.start();
}

void ContinuousCapture::receive(seriallink::SerialPort &port)
{
    PortByteSource source(port);
    receive(source);
}

void ContinuousCapture::untilStopped(seriallink::SerialPort &port)
{
    PortByteSource source(port);
    untilStopped(source);
}

void ContinuousCapture::receive(ByteSource &port)
{
    ++running_;
    // Lowered only on leaving, so the capture still counts as running while the host handles
    // captureEnded().
    const auto captureEnded = qScopeGuard([this] { --running_; });
    runCapture(port, capture_, *this);
    purgeTiming_.captureEnded();
    host_.captureEnded();
}

void ContinuousCapture::purged()
{
    purgeTiming_.purged(clock_.nsecsElapsed());
    host_.purged();
}

void ContinuousCapture::blockRead(const seriallink::RxBlock &block, int count)
{
    purgeTiming_.blockRead(clock_.nsecsElapsed(), block, count);
}

void ContinuousCapture::untilStopped(ByteSource &port)
{
    ++loops_;
    const auto loopEnded = qScopeGuard([this] { --loops_; });
    purgeTiming_.forget();
    for (;;) {
        receive(port);
        host_.pumpEvents();
        if (!capture_.running())
            return;
        waitForPurgeTime();
        // Events run during the wait may stop the state; another receive() would begin it again
        // and lose that stop.
        if (!capture_.running())
            return;
    }
}

void ContinuousCapture::waitForPurgeTime()
{
    const std::optional<qint64> purgeNs = purgeTiming_.planNextPurge(clock_.nsecsElapsed());
    if (!purgeNs)
        return;
    // Timers wake up late by a fraction of a millisecond, more on a busy
    // machine: events run under a timer until shortly before the purge,
    // the rest is slept.
    constexpr qint64 NsPerMs = 1'000'000;
    constexpr qint64 SleptNs = 2 * NsPerMs;
    for (;;) {
        const qint64 remainingNs = *purgeNs - clock_.nsecsElapsed();
        if (remainingNs <= 0 || !capture_.running())
            return;
        if (remainingNs <= SleptNs) {
            QThread::usleep(std::uint64_t(remainingNs / 1000));
            return;
        }
        QEventLoop waiting;
        // Rounding down and adding 1 leaves 1 to 2 ms to sleep: with 10.5 ms remaining the timer
        // takes 9.
        QTimer::singleShot(int((remainingNs - SleptNs) / NsPerMs) + 1, Qt::PreciseTimer, &waiting, &QEventLoop::quit);
        waiting.exec();
    }
}

} // namespace capture
