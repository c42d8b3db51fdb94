/*
 * Opens the slave non-blocking, so the waiting is done here: receive and waitForHangUp poll
 * against a clock, send sleeps briefly between tries and has no time limit. A descriptor of -1,
 * after a failed open or close(), turns these calls into no-ops.
 */
#include "tests/support/SlaveLine.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

SlaveLine::SlaveLine(const QString &path)
{
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_EX | LOCK_NB);
    termios tio{};
    if (::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
}

SlaveLine::~SlaveLine()
{
    close();
}

void SlaveLine::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SlaveLine::purge()
{
    if (fd_ >= 0)
        ::tcflush(fd_, TCIFLUSH);
}

void SlaveLine::send(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        while (fd_ >= 0) {
            const ssize_t n = ::write(fd_, &byte, 1);
            // A full buffer (EAGAIN) is no error: the same byte is tried again after 200
            // microseconds, which keeps the order.
            if (n == 1 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
            QThread::usleep(200);
        }
    }
}

QByteArray SlaveLine::receive(int timeoutMs, int expected)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (fd_ >= 0) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || (expected > 0 && got.size() >= expected))
            break;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // A hang-up ends the wait only when a read brings nothing, so bytes sent just before it
        // are still collected.
        if (n > 0)
            got.append(buffer, n);
        else if (p.revents & POLLHUP)
            break;
    }
    return got;
}

QByteArray SlaveLine::exchange(const QByteArray &frame, int timeoutMs)
{
    // Has to come before send; afterwards it could discard the start of the reply.
    purge();
    send(frame);
    // Without an expected count this takes the whole timeoutMs, even if the reply comes at once,
    // unless the line hangs up.
    return receive(timeoutMs);
}

bool SlaveLine::waitForHangUp(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (fd_ >= 0 && clock.elapsed() < timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            if (p.revents & POLLHUP)
                return true;
            // Unread input would make every poll return at once, so it is read and dropped; a
            // later receive will not see it.
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
    }
    return false;
}
