// A recording played into the captures and the plot: frames out against
// frames in, and the playing time against the line's ideal, at 10× the line's
// rate and as fast as possible. One figure a line.
#include "capture/ContinuousCapture.h"
#include "capture/FrameCapture.h"
#include "capture/RecordingPlayer.h"
#include "plot/SpectrumPlot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Frames as the simulator sends them: status bytes, the marker, 512 samples.
QByteArray recording(int frames)
{
    QByteArray marker;
    for (int k = 0; k < capture::SyncMarkerLength; ++k)
        marker.append(char(capture::SyncMarkerFirstByte + k));
    QByteArray bytes;
    // One pass more than there are frames: the last writes only the status bytes and the marker,
    // so every full frame has a marker after its samples. For 2 frames that is head, samples,
    // head, samples, head.
    for (int f = 0; f <= frames; ++f) {
        bytes.append(char(0x81)).append(char(0xF1)).append('\0').append(marker);
        if (f == frames)
            break;
        // Values stay within 0x20 to 0xDF and shift by one from frame to frame: sample 0 is 0x20
        // in frame 0 and 0x21 in frame 1.
        for (int i = 0; i < 512; ++i)
            bytes.append(char(0x20 + (i * 3 + f) % 0xC0));
    }
    return bytes;
}

// onEnded must be set before a capture runs, since calling an empty std::function throws.
struct PlottingHost : capture::ContinuousCapture::Host {
    std::function<void()> onEnded;
    void pumpEvents() override { QCoreApplication::processEvents(); }
    void captureEnded() override { onEnded(); }
};

void play(const QString &path, int speed, const char *name)
{
    QString error;
    const std::unique_ptr<capture::RecordingPlayer> player = capture::RecordingPlayer::open(path, error);
    if (!player) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    player->setSpeed(speed);
    plot::SpectrumPlot plot(plot::PlotGeometry(320, 350));
    PlottingHost host;
    capture::ContinuousCapture continuous(host);
    int framesOut = 0;
    // Only captures that end while the frame is still running count as frames out; the samples are
    // plotted either way, so plotting is part of the measured time.
    host.onEnded = [&] {
        if (continuous.frame().running())
            ++framesOut;
        plot.plot(continuous.frame().samples());
    };
    player->setEndHandler([&] { continuous.frame().stop(); });
    QElapsedTimer clock;
    clock.start();
    continuous.untilStopped(*player);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // A recording worth 50 s on the line has an ideal of 5 s at speed 10; taking 6.25 s gives a
    // speed ratio of 0.8. Speed 0 has no ideal, and the test also avoids dividing by zero.
    const double ideal = speed > 0 ? double(player->size()) / capture::RecordingPlayer::LineBytesPerSecond / speed : 0;
    std::printf("recording at %s: frames out %d of %d in (%.3f); %.2f s", name, framesOut, player->framesIn(),
                double(framesOut) / player->framesIn(), seconds);
    if (speed > 0)
        std::printf(" against %.2f s ideal (speed ratio %.3f)", ideal, ideal / seconds);
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int frames = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.raw"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(recording(frames)) < 0)
        return 1;
    // Flushes what QFile still buffers, so that the player, which opens the recording by its path,
    // finds it whole.
    file.close();
    play(path, 10, "10x the line's rate");
    play(path, 0, "as fast as possible");
    return 0;
}
