#pragma once

#include <QString>
#include <QtGlobal>

#include <deque>
#include <functional>

namespace capture {

// Whether frames arrive while captures run, as a short note for the user:
// the frame rate over the last few seconds ("10,6 кадр/с"), or "Нет данных
// от приемника" once no frame has come for SilenceMs. The note is empty
// while no capture runs and while the rate is not known yet (fewer than two
// frames since the run began, or since the last silence).
//
// Times are milliseconds of the clock given at construction; the class
// reads no other.
class DataFlowMeter {
public:
    using Clock = std::function<qint64()>;

    enum class State {
        Idle, // no capture runs
        Waiting, // captures run; the rate is not known yet
        Flowing, // frames arrive; the rate is known
        Silent, // no frame for SilenceMs
    };

    // After this long without a frame the line counts as silent.
    static constexpr qint64 SilenceMs = 2000;
    // The rate is taken over the frames of this last stretch of time (at
    // least the last two frames, however far apart).
    static constexpr qint64 RateWindowMs = 3000;

    // A steady clock of the process when `clock` is empty.
    explicit DataFlowMeter(Clock clock = {});

    // A run of captures begins: earlier frames are forgotten, and the
    // silence counts from now.
    void start();
    // No capture runs any more.
    void stop();
    // A frame has arrived (its sync marker was found).
    void frameArrived();

    State state() const;
    // Frames per second; 0 while the rate is not known and while silent.
    double framesPerSecond() const;
    // The note as the user reads it; empty when there is nothing to say.
    QString text() const;

    static QString silenceText();
    // "10,6 кадр/с": one decimal, with a decimal comma.
    static QString rateText(double framesPerSecond);

private:
    // The frames the rate is taken over, as of `now`.
    std::deque<qint64> rateFrames(qint64 now) const;

    Clock clock_;
    bool running_ = false;
    // The run's start, or the latest frame: the silence counts from here.
    qint64 lastSign_ = 0;
    // Frames since the run began or since the last silence, oldest first.
    std::deque<qint64> frames_;
};

} // namespace capture
