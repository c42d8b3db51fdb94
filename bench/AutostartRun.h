#pragma once

#include "window/SpectrumWindow.h"

#include <QObject>

#include <functional>

class QPushButton;

namespace bench {

// Frames a capture costs at least when captures run back to back: it reads
// past the next frame's marker, so the next capture starts no sooner than
// the frame after.
int leastFramesPerCapture(int frameLength);

// Presses "Автозапуск" of a window, lets it run for a set time and presses
// "Стоп". A capture is counted when the window paints a plot it has not
// painted before: each capture ends with a repaint of the whole window over a
// freshly drawn plot layer; other paints either cover a part of the window
// or show the same layer again.
class AutostartRun : public QObject {
public:
    struct Result {
        int captures = 0;
        double wallSeconds = 0;
        double cpuSeconds = 0; // of this whole process
    };
    // Seconds since the start and captures so far.
    using Sampler = std::function<void(double seconds, int captures)>;

    AutostartRun(window::SpectrumWindow &window, QPushButton *start, QPushButton *stop);

    // Calls the sampler every `intervalMs` while the run lasts.
    void sampleEvery(int intervalMs, Sampler sampler);

    // Returns once the window's capture loop has ended.
    Result run(double seconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    window::SpectrumWindow &window_;
    QPushButton *start_;
    QPushButton *stop_;
    int intervalMs_ = 0;
    Sampler sampler_;
    int captures_ = 0;
    qint64 shownLayerKey_ = 0;
};

} // namespace bench
