/*
 * Feeds a repeated frame into a pseudo-terminal from a worker thread that starts in the
 * constructor. The descriptor is borrowed and must stay open until stop() has joined the thread
 * and put the old flags back.
 */
#include "tests/support/FrameStreamer.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

FrameStreamer::FrameStreamer(int masterFd, QByteArray frame)
    : masterFd_(masterFd)
    , frame_(std::move(frame))
{
    // Never block in a write: the program may stop reading at any time.
    fileFlags_ = ::fcntl(masterFd_, F_GETFL);
    ::fcntl(masterFd_, F_SETFL, fileFlags_ | O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

FrameStreamer::~FrameStreamer()
{
    stop();
}

void FrameStreamer::stop()
{
    // Set before the join, as run() looks at it on each pass; a second call finds nothing to join.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
        ::fcntl(masterFd_, F_SETFL, fileFlags_);
    }
}

QByteArray FrameStreamer::frame(std::uint8_t jumperByte, std::uint8_t buttonByte, int sampleCount, std::uint8_t sample)
{
    QByteArray bytes;
    bytes.append(char(jumperByte));
    bytes.append(char(buttonByte));
    bytes.append('\0');
    // The marker is the 29 bytes 0x03 to 0x1F, so samples start at offset 32.
    for (int k = 0; k < 29; ++k)
        bytes.append(char(0x03 + k));
    bytes.append(QByteArray(sampleCount, char(sample)));
    return bytes;
}

void FrameStreamer::run()
{
    qsizetype at = 0;
    while (!stopping_) {
        pollfd request{masterFd_, POLLOUT, 0};
        if (::poll(&request, 1, 20) <= 0 || !(request.revents & POLLOUT)) {
            if (request.revents & (POLLHUP | POLLERR | POLLNVAL))
                ::usleep(20000); // nobody has the line open yet
            continue;
        }
        const ssize_t written = ::write(masterFd_, frame_.constData() + at, size_t(frame_.size() - at));
        // After a partial write the next one goes on from there: 100 of 544 bytes leaves 100, and
        // the final 444 wrap to 0.
        if (written > 0)
            at = (at + written) % frame_.size();
        else if (written < 0 && errno != EAGAIN && errno != EINTR)
            ::usleep(20000);
    }
}
