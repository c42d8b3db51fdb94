#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// Plays a receiver in analyzer mode on the master side of a pseudo-terminal:
// sends one analyzer frame over and over, from its own thread, until stopped.
class FrameStreamer {
public:
    FrameStreamer(int masterFd, QByteArray frame);
    ~FrameStreamer();
    FrameStreamer(const FrameStreamer &) = delete;
    FrameStreamer &operator=(const FrameStreamer &) = delete;

    void stop();

    // Status bytes, the sync marker, then `sampleCount` samples of `sample`.
    static QByteArray frame(std::uint8_t jumperByte, std::uint8_t buttonByte, int sampleCount, std::uint8_t sample);

private:
    void run();

    int masterFd_;
    int fileFlags_ = 0; // the line's flags before streaming, restored by stop()
    QByteArray frame_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
