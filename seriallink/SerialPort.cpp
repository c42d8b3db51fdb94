#include "seriallink/SerialPort.h"

#include "seriallink/PermissionHint.h"
#include "seriallink/PortNames.h"
#include "seriallink/WireLog.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace seriallink {

namespace {

using Clock = std::chrono::steady_clock;

// A one-byte write must be done within 10 ms plus 1 ms per byte.
constexpr int WriteTimeoutMs = 10 + 1;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

void sleepUntil(Clock::time_point deadline)
{
    std::this_thread::sleep_until(deadline);
}

} // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort()
{
    close();
}

OpenRefusal SerialPort::open(const QString &portName)
{
    if (const std::optional<QByteArray> device = resolvePortPath(portName))
        return openClaimed(*device, portName);
    return refuseUnresolved(portName);
}

OpenRefusal SerialPort::openDevice(const QByteArray &devicePath)
{
    return openClaimed(devicePath, QFile::decodeName(devicePath));
}

OpenRefusal SerialPort::openPortOrDevice(const QString &nameOrPath)
{
    if (const std::optional<QByteArray> device = resolvePortOrDevicePath(nameOrPath))
        return openClaimed(*device, nameOrPath);
    return refuseUnresolved(nameOrPath);
}

OpenRefusal SerialPort::refuseUnresolved(const QString &given)
{
    close();
    lastDevice_.clear();
    lastStatus_ = PortStatus{
        OpenRefusal::Missing,
        given.isEmpty() ? QStringLiteral("the port name is empty") : QStringLiteral("no such port"), std::nullopt};
    return lastStatus_.refusal;
}

OpenRefusal SerialPort::openClaimed(const QByteArray &device, const QString &given)
{
    close();
    lastDevice_ = device;
    claim_.claim(device, holders_);
    lastStatus_ = claim_.status();
    if (lastStatus_.refusal != OpenRefusal::None) {
        if (lastStatus_.refusal == OpenRefusal::PermissionDenied)
            printPermissionHintOnce(lastDevice_);
        return lastStatus_.refusal;
    }
    portHandle_ = claim_.descriptor();
    portName_ = given;
    termios found{};
    if (::tcgetattr(portHandle_, &found) == 0)
        lineAsFound_ = found;
    clearModemLines();
    configureLine();
    // The driver's queue sizes have no setting on Linux: the kernel's own
    // buffers (4 KiB and more) hold well over a block of the stream.
    return OpenRefusal::None;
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

int SerialPort::readReply()
{
    replyDelivered_ = read(replyBuffer_);
    return replyDelivered_;
}

int SerialPort::read(RxBlock &block)
{
    int count = 0;
    if (portHandle_ < 0)
        return 0;
    claim_.refreshLock();
    const auto deadline = Clock::now() + std::chrono::milliseconds(ReadTimeoutMs);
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
    const QByteArrayView received(block.data(), count);
    logWire(WireEvent::Received, received);
    if (receiveTap_)
        receiveTap_(received);
    // A read that cannot go on waits out its time-out like a silent line, so
    // that a capture on a dead line waits instead of spinning.
    if (count < RxBufferSize)
        sleepUntil(deadline);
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

bool SerialPort::checkLine()
{
    if (portHandle_ < 0 || lineLost_)
        return lineLost();
    claim_.refreshLock();
    pollfd request{portHandle_, 0, 0}; // asks for no data: only hang-up and errors report
    if (::poll(&request, 1, 0) > 0 && (request.revents & (POLLHUP | POLLERR | POLLNVAL)))
        lineLost_ = true;
    // An unplugged device's node is removed while we still hold it open.
    struct stat node {};
    if (::fstat(portHandle_, &node) != 0 || node.st_nlink == 0)
        lineLost_ = true;
    return lineLost();
}

bool SerialPort::writeByte(std::uint8_t byte)
{
    if (portHandle_ < 0)
        return false;
    claim_.refreshLock();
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

void SerialPort::purge()
{
    if (portHandle_ < 0)
        return;
    claim_.refreshLock();
    ::tcflush(portHandle_, TCIFLUSH);
    logWire(WireEvent::Purged);
}

void SerialPort::raiseRts()
{
    if (portHandle_ < 0)
        return;
    int lines = TIOCM_RTS;
    ::ioctl(portHandle_, TIOCMBIS, &lines); // fails silently without modem lines
    rtsRaised_ = true;
}

void SerialPort::close()
{
    releaseDevice();
    portName_.clear();
    rtsRaised_ = false;
    lineLost_ = false;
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
