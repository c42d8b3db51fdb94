/*
 * Judges a stream by the arrival times of its frames: idle, waiting, silent or flowing, and at
 * what rate. Arrivals only store times; state, rate and text are worked out against the clock at
 * each query, so a silence shows without a timer. Frames count only between start() and stop().
 */
#include "capture/DataFlowMeter.h"

#include <QElapsedTimer>
#include <QLocale>

namespace capture {

namespace {

DataFlowMeter::Clock steadyClock()
{
    // The timer starts once, as the closure is made, and lives in it; calls return milliseconds
    // since then.
    return [timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }()] { return timer.elapsed(); };
}

} // namespace

DataFlowMeter::DataFlowMeter(Clock clock)
    : clock_(clock ? std::move(clock) : steadyClock())
{}

void DataFlowMeter::start()
{
    running_ = true;
    // Starting counts as a sign of life, so silence is reported only SilenceMs later, even if no
    // frame comes.
    lastSign_ = clock_();
    frames_.clear();
}

void DataFlowMeter::stop()
{
    running_ = false;
    frames_.clear();
}

void DataFlowMeter::frameArrived()
{
    if (!running_)
        return;
    const qint64 now = clock_();
    // A frame after a silence starts the rate afresh: the gap is no interval
    // of the stream.
    if (now - lastSign_ >= SilenceMs)
        frames_.clear();
    lastSign_ = now;
    frames_.push_back(now);
    frames_ = rateFrames(now);
}

std::deque<qint64> DataFlowMeter::rateFrames(qint64 now) const
{
    std::deque<qint64> kept = frames_;
    // Two frames always stay, so a stream slower than the window still has an interval to measure.
    while (kept.size() > 2 && kept.front() < now - RateWindowMs)
        kept.pop_front();
    return kept;
}

DataFlowMeter::State DataFlowMeter::state() const
{
    if (!running_)
        return State::Idle;
    const qint64 now = clock_();
    if (now - lastSign_ >= SilenceMs)
        return State::Silent;
    return framesPerSecond() > 0 ? State::Flowing : State::Waiting;
}

double DataFlowMeter::framesPerSecond() const
{
    const qint64 now = clock_();
    if (!running_ || now - lastSign_ >= SilenceMs)
        return 0;
    const std::deque<qint64> frames = rateFrames(now);
    // Frames stamped in the same millisecond span no time and would divide by zero.
    if (frames.size() < 2 || frames.back() <= frames.front())
        return 0;
    // Intervals are counted, not frames: arrivals at 0, 400 and 800 ms give 2 × 1000 / 800 = 2.5.
    return double(frames.size() - 1) * 1000.0 / double(frames.back() - frames.front());
}

QString DataFlowMeter::text() const
{
    switch (state()) {
    case State::Idle:
    case State::Waiting:
        return QString();
    case State::Silent:
        return silenceText();
    case State::Flowing:
        return rateText(framesPerSecond());
    }
    return QString();
}

QString DataFlowMeter::silenceText()
{
    return QStringLiteral("Нет данных от приемника");
}

QString DataFlowMeter::rateText(double framesPerSecond)
{
    QLocale russian(QLocale::Russian, QLocale::Russia);
    russian.setNumberOptions(QLocale::OmitGroupSeparator);
    // One decimal after a comma: 2.5 reads "2,5 кадр/с".
    return russian.toString(framesPerSecond, 'f', 1) + QStringLiteral(" кадр/с");
}

} // namespace capture
