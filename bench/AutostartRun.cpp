/*
 * Measures one automatic run by clicking the start button and blocking until that click returns.
 * Meanwhile a single-shot timer clicks stop, an optional timer calls the sampler, and the event
 * filter counts captures from the window's paint events. All of this depends on events being
 * processed inside the click.
 */
#include "bench/AutostartRun.h"

#include "bench/ProcessStatus.h"
#include "capture/FrameCapture.h"
#include "window/SpectrumWindow.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

namespace bench {

int leastFramesPerCapture(int frameLength)
{
    // The division rounds up. With 541 bytes to read past and frames of 300, it gives 1 + 840 /
    // 300 = 3. frameLength must not be zero.
    const int pastOwnMarker = capture::SyncMarkerLength + capture::FrameCapture::BlockEndsAbove;
    return 1 + (pastOwnMarker + frameLength - 1) / frameLength;
}

AutostartRun::AutostartRun(window::SpectrumWindow &window, QPushButton *start, QPushButton *stop)
    : window_(window)
    , start_(start)
    , stop_(stop)
{}

void AutostartRun::sampleEvery(int intervalMs, Sampler sampler)
{
    // Only stored here; run() samples when the interval is above zero and the sampler is not
    // empty.
    intervalMs_ = intervalMs;
    sampler_ = std::move(sampler);
}

AutostartRun::Result AutostartRun::run(double seconds)
{
    captures_ = 0;
    // The layer already on show is the baseline, so repainting the old plot does not count as a
    // capture.
    shownLayerKey_ = window_.plot().layer().cacheKey();
    window_.installEventFilter(this);

    QElapsedTimer clock;
    QTimer sampling;
    if (sampler_ && intervalMs_ > 0) {
        sampling.setInterval(intervalMs_);
        connect(&sampling, &QTimer::timeout, this, [&] { sampler_(clock.elapsed() / 1000.0, captures_); });
    }
    QTimer stopping;
    stopping.setSingleShot(true);
    connect(&stopping, &QTimer::timeout, stop_, &QPushButton::click);

    clock.start();
    const double cpuAtStart = process_status::cpuSeconds();
    // Fractions below a millisecond are cut off: 2.5 seconds become 2500.
    stopping.start(int(seconds * 1000));
    if (sampler_ && intervalMs_ > 0) {
        // Gives the series a point at zero, before the first interval has passed.
        sampler_(0, 0);
        sampling.start();
    }
    // The click returns only when the capture loop has ended: the timers
    // above fire inside it, from the events every capture lets run.
    start_->click();

    Result result;
    result.wallSeconds = clock.elapsed() / 1000.0;
    result.cpuSeconds = process_status::cpuSeconds() - cpuAtStart;
    result.captures = captures_;
    sampling.stop();
    window_.removeEventFilter(this);
    return result;
}

bool AutostartRun::eventFilter(QObject *watched, QEvent *event)
{
    // Every plot repaints the plot's area with a layer drawn anew.
    if (watched == &window_ && event->type() == QEvent::Paint) {
        // The cache key changes when the layer's content does, so an equal key means the same plot
        // is being painted again.
        const qint64 key = window_.plot().layer().cacheKey();
        if (key != shownLayerKey_) {
            shownLayerKey_ = key;
            ++captures_;
        }
    }
    // The event is only watched, not consumed, so the window still paints.
    return QObject::eventFilter(watched, event);
}

} // namespace bench
