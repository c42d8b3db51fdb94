/*
 * Runs the life of one exclusively held port. The open calls turn their text into a device path
 * and meet in openClaimed(), which claims the device, records its descriptor and then configures
 * the line. A negative portHandle_ marks the port closed, and reads, writes, purges and RTS
 * requests return early on it. The work on the line itself is left to the system's part.
 */
#include "seriallink/SerialPort.h"

#include "seriallink/PermissionHint.h"
#include "seriallink/PortNames.h"
#include "seriallink/WireLog.h"

#include <QFile>

#include <thread>

namespace seriallink {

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
    // Cleared so that lastDevice() does not go on naming the device of an earlier attempt.
    lastDevice_.clear();
    lastStatus_ = PortStatus{
        OpenRefusal::Missing,
        given.isEmpty() ? QStringLiteral("the port name is empty") : QStringLiteral("no such port"), std::nullopt};
    return lastStatus_.refusal;
}

OpenRefusal SerialPort::openClaimed(const QByteArray &device, const QString &given)
{
    close();
    // Noted before the claim, so a refused open can still tell which device refused; port
    // discovery reads it then.
    lastDevice_ = device;
    claim_.claim(device, holders_);
    lastStatus_ = claim_.status();
    if (lastStatus_.refusal != OpenRefusal::None) {
        if (lastStatus_.refusal == OpenRefusal::PermissionDenied)
            printPermissionHintOnce(lastDevice_);
        return lastStatus_.refusal;
    }
    // The handle has to be set before setUpLine(), which works on the open port. Its outcome is
    // not looked at: a claimed device counts as opened.
    portHandle_ = claim_.descriptor();
    portName_ = given;
    setUpLine();
    return OpenRefusal::None;
}

int SerialPort::readReply()
{
    replyDelivered_ = read(replyBuffer_);
    return replyDelivered_;
}

int SerialPort::read(RxBlock &block)
{
    if (portHandle_ < 0)
        return 0;
    claim_.refreshLock();
    // Fixed before the first byte is read, so reading and the sleep below share one budget of 10 +
    // 256 = 266 ms: if readLine() returns 3 bytes after 20 ms, about 246 ms of waiting follow. A
    // full block skips the sleep.
    const auto deadline = Clock::now() + std::chrono::milliseconds(ReadTimeoutMs);
    const int count = readLine(block, deadline);
    // Only a view into the caller's block, so a tap must copy what it wants to keep; it is also
    // called with no bytes after a silent read.
    const QByteArrayView received(block.data(), count);
    logWire(WireEvent::Received, received);
    if (receiveTap_)
        receiveTap_(received);
    // A read that cannot go on waits out its time-out like a silent line, so
    // that a capture on a dead line waits instead of spinning.
    if (count < RxBufferSize)
        std::this_thread::sleep_until(deadline);
    return count;
}

bool SerialPort::checkLine()
{
    // A loss once found sticks: the line is not probed again until close() clears the flag.
    if (portHandle_ < 0 || lineLost_)
        return lineLost();
    claim_.refreshLock();
    if (lineWentAway())
        lineLost_ = true;
    return lineLost();
}

bool SerialPort::writeByte(std::uint8_t byte)
{
    if (portHandle_ < 0)
        return false;
    claim_.refreshLock();
    return writeLineByte(byte);
}

void SerialPort::purge()
{
    if (portHandle_ < 0)
        return;
    claim_.refreshLock();
    purgeLine();
    logWire(WireEvent::Purged);
}

void SerialPort::raiseRts()
{
    if (portHandle_ < 0)
        return;
    setRtsLine();
    rtsRaised_ = true;
}

void SerialPort::close()
{
    // Resetting portHandle_ is left to releaseDevice(). lastDevice_ and lastStatus_ are not
    // cleared here, since they describe the last attempt to open.
    releaseDevice();
    portName_.clear();
    rtsRaised_ = false;
    lineLost_ = false;
}

} // namespace seriallink
