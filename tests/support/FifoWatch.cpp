/*
 * Polls the FIFO from a thread that starts last, once the path, flag and counter it uses are
 * initialised.
 */
#include "tests/support/FifoWatch.h"

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

FifoWatch::FifoWatch(const QByteArray &path)
    : path_(path)
    , thread_([this] {
        while (!stop_) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++readers_;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    })
{}

FifoWatch::~FifoWatch()
{
    // Must precede the join, which would otherwise wait forever on the loop.
    stop_ = true;
    thread_.join();
}
