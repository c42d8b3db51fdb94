// The port's system calls on Linux: a terminal in raw mode, read by poll and
// read, its line settings put back at closing.
#include "seriallink/SerialPort.h"

#include <algorithm>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seriallink {

namespace {

// A one-byte write must be done within 10 ms plus 1 ms per byte.
constexpr int WriteTimeoutMs = 10 + 1;

using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

} // namespace

void SerialPort::setUpLine()
{
    termios found{};
    if (::tcgetattr(portHandle_, &found) == 0)
        lineAsFound_ = found;
    clearModemLines();
    configureLine();
    // The driver's queue sizes have no setting on Linux: the kernel's own
    // buffers (4 KiB and more) hold well over a block of the stream.
}

void SerialPort::clearModemLines()
{
    // Linux raises DTR and RTS when a serial device is opened; drop both at
    // once. The short pulse between open() and here cannot be avoided.
    // Pseudo-terminals have no modem lines (ENOTTY): that is no fault.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(portHandle_, TIOCMBIC, &lines);
}

void SerialPort::configureLine()
{
    termios tio{};
    if (::tcgetattr(portHandle_, &tio) != 0) {
        if (showMessage_)
            showMessage_(QStringLiteral("Error getting DCB, error # %1").arg(unsigned(errno)));
        return;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | ISTRIP);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(portHandle_, TCSANOW, &tio) != 0) {
        const int code = errno;
        const QString systemText = QString::fromLocal8Bit(std::strerror(code));
        if (showMessage_)
            showMessage_(QStringLiteral("Error setting DCB, error = (%1)%2").arg(systemText.size()).arg(systemText));
        return;
    }
    lineSettings_ = tio;
}

void SerialPort::wakeWhenWaiting(int bytes)
{
    const cc_t wanted = cc_t(std::clamp(bytes, 1, MaxWakeCount));
    if (!lineSettings_ || lineSettings_->c_cc[VMIN] == wanted)
        return;
    termios tio = *lineSettings_;
    tio.c_cc[VMIN] = wanted;
    if (::tcsetattr(portHandle_, TCSANOW, &tio) == 0)
        lineSettings_ = tio;
}

int SerialPort::readLine(RxBlock &block, Clock::time_point deadline)
{
    int count = 0;
    while (count < RxBufferSize) {
        // The line reports readable only once the rest of the block waits,
        // so a block costs one or two wake-ups instead of one for every
        // piece the device delivers, and the read still ends when its last
        // byte arrives.
        wakeWhenWaiting(RxBufferSize - count);
        pollfd request{portHandle_, POLLIN, 0};
        const int ready = ::poll(&request, 1, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0 && (request.revents & POLLIN)) {
            if (readWaiting(block, count))
                continue;
            lineLost_ = true;
            break;
        }
        // Timed out or hung up: what came, fewer bytes than the wake-up
        // asked for, is still the read's.
        takeStragglers(block, count);
        if (ready != 0)
            lineLost_ = true;
        break;
    }
    return count;
}

bool SerialPort::readWaiting(RxBlock &block, int &count)
{
    while (count < RxBufferSize) {
        const ssize_t got = ::read(portHandle_, block.data() + count, size_t(RxBufferSize - count));
        if (got > 0) {
            count += int(got);
            // With a wake-up count set, a terminal hands out a few dozen
            // bytes a read and says EAGAIN once nothing more waits. Without
            // one, it would read 0 then, as at its end: one read it is.
            if (!lineSettings_)
                return true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // 0 from a terminal that does not block means its end (hung up); EIO
        // and the like mean the same.
        return got < 0 && errno == EAGAIN;
    }
    return true;
}

void SerialPort::takeStragglers(RxBlock &block, int &count)
{
    int waiting = 0;
    if (count < RxBufferSize && ::ioctl(portHandle_, FIONREAD, &waiting) == 0 && waiting > 0)
        readWaiting(block, count);
}

bool SerialPort::lineWentAway()
{
    pollfd request{portHandle_, 0, 0}; // asks for no data: only hang-up and errors report
    if (::poll(&request, 1, 0) > 0 && (request.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    // An unplugged device's node is removed while we still hold it open.
    struct stat node {};
    return ::fstat(portHandle_, &node) != 0 || node.st_nlink == 0;
}

bool SerialPort::writeLineByte(std::uint8_t byte)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(WriteTimeoutMs);
    for (;;) {
        const ssize_t written = ::write(portHandle_, &byte, 1);
        if (written == 1)
            return true;
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const int left = millisecondsUntil(deadline);
        if (left == 0)
            return false;
        pollfd request{portHandle_, POLLOUT, 0};
        if (::poll(&request, 1, left) < 0 && errno != EINTR)
            return false;
    }
}

void SerialPort::purgeLine()
{
    ::tcflush(portHandle_, TCIFLUSH);
}

void SerialPort::setRtsLine()
{
    int lines = TIOCM_RTS;
    ::ioctl(portHandle_, TIOCMBIS, &lines); // fails silently without modem lines
}

void SerialPort::releaseDevice()
{
    if (portHandle_ >= 0 && lineAsFound_)
        ::tcsetattr(portHandle_, TCSANOW, &*lineAsFound_);
    lineAsFound_.reset();
    lineSettings_.reset();
    claim_.release();
    portHandle_ = -1;
}

} // namespace seriallink
