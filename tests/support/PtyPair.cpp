/*
 * Opens a pseudo-terminal master, makes the line raw and moves bytes over it with blocking calls.
 * A descriptor of -1 stands for a pair that failed to open or has hung up; send and receive then
 * return at once.
 */
#include "support/PtyPair.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0)
        return;
    if (grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) {
        ::close(masterFd_);
        masterFd_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(ptsname(masterFd_));
    termios tio{};
    if (tcgetattr(masterFd_, &tio) == 0) {
        // Raw mode keeps the terminal layer from echoing, translating CR and LF, or holding bytes
        // back until a line ends.
        cfmakeraw(&tio);
        tcsetattr(masterFd_, TCSANOW, &tio);
    }
}

PtyPair::~PtyPair()
{
    hangUp();
}

void PtyPair::send(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size() && masterFd_ >= 0) {
        const ssize_t n = ::write(masterFd_, bytes.constData() + done, size_t(bytes.size() - done));
        // A short write advances done and the loop sends the rest; EINTR and EAGAIN are tried
        // again.
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

QByteArray PtyPair::receive(int timeoutMs, int expected)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (masterFd_ >= 0) {
        const int left = timeoutMs - int(clock.elapsed());
        // expected is a threshold, not a cap: with 10 expected and 8 in, a read of 5 returns 13
        // bytes.
        if (left <= 0 || (expected > 0 && got.size() >= expected))
            break;
        pollfd p{masterFd_, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        if (!(p.revents & POLLIN)) {
            // No reader on the slave side yet (POLLHUP): wait a little.
            ::usleep(5000);
            continue;
        }
        char buf[512];
        const ssize_t n = ::read(masterFd_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else
            ::usleep(5000);
    }
    return got;
}

void PtyPair::hangUp()
{
    if (masterFd_ >= 0) {
        ::close(masterFd_);
        masterFd_ = -1;
    }
}
