#pragma once

#include "seriallink/PortClaim.h"
#include "seriallink/RxBlock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#ifndef Q_OS_WIN
#include <termios.h>
#endif

namespace seriallink {

// The one serial port of a program, seen from the receiving side: open, read,
// purge, raise RTS, close. It is the single consumer of the line's bytes.
//
// States: closed (isOpen() false, handle() == -1, portName() empty) and open
// (isOpen() true, portName() the name or path it was opened by). Every open
// first closes what was open, so a refused open leaves the port closed;
// close() on a closed port does nothing.
//
// Everything blocks the calling thread; a read takes at most ReadTimeoutMs.
// The monitor uses this class as it is: it holds no operation that writes.
class SerialPort {
public:
    // A modal message shown to the user (configuration failures).
    using MessageSink = std::function<void(const QString &)>;

    // 10 ms plus 1 ms for each of the 256 bytes a read asks for.
    static constexpr int ReadTimeoutMs = 10 + RxBufferSize;

    SerialPort();
    virtual ~SerialPort();
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;

    void setMessageSink(MessageSink sink) { showMessage_ = std::move(sink); }

    // While set, opens look for other holders of a port in `holders` (one
    // walk of /proc for a whole discovery) instead of walking /proc each;
    // null goes back to a walk per open. The snapshot must outlive its use.
    void useHolderSnapshot(const DeviceHolderSnapshot *holders) { holders_ = holders; }

    // Sees the bytes of every read as they arrived, before anyone scans them
    // (a recording of the line). It must not touch the port.
    using ReceiveTap = std::function<void(QByteArrayView bytes)>;
    void setReceiveTap(ReceiveTap tap) { receiveTap_ = std::move(tap); }

    // Opens the port by its name ("COM3", or what the user typed) exclusively
    // and configures the line: raw 115200 8N1, no flow control, DTR and RTS low.
    // Only a terminal that no other process holds (nor its lock file) and that
    // is no kernel console opens; a refusal leaves no port open and shows
    // nothing. The line settings found here are restored by close().
    // Returns why it refused, OpenRefusal::None once the port is open.
    OpenRefusal open(const QString &portName);
    // The same for a device given by its path (the command line's -p with a
    // '/': "/dev/ttyACM0", a /dev/serial/by-id link; resolvePortOrDevicePath()):
    // the same checks, the lock file named by the device the path leads to.
    OpenRefusal openDevice(const QByteArray &devicePath);
    // What the command line's -p takes: a port name, or a device path when
    // the text holds a '/' (resolvePortOrDevicePath()). An empty text is
    // refused as Missing with the detail "the port name is empty".
    OpenRefusal openPortOrDevice(const QString &nameOrPath);
    bool isOpen() const { return portHandle_ >= 0; }
    // The name or path the open port was opened by; empty when closed.
    const QString &portName() const { return portName_; }
    // The device the last open tried.
    QByteArray lastDevice() const { return lastDevice_; }
    // The refusal with its detail (one line: the lock file's holder, the odd
    // lock path, the folder that refuses...) and the holder of a busy port.
    const PortStatus &lastStatus() const { return lastStatus_; }

    // One read into `block` from index 0: returns once 256 bytes are in or
    // ReadTimeoutMs after it began, with the count delivered; the positions
    // behind them are left as they were. With no port open it returns 0 at
    // once. A read that meets a line that went away (hang-up, a failed read)
    // notes it (lineLost()), waits out the same time-out and returns what it
    // got before, usually 0.
    int read(RxBlock &block);

    // The command replies' read: one read() into the port's own replyBuffer().
    int readReply();
    const RxBlock &replyBuffer() const { return replyBuffer_; }
    // How many bytes of replyBuffer(), from index 0 on, the latest readReply()
    // delivered; the positions behind them hold older bytes.
    int replyDelivered() const { return replyDelivered_; }

    // The idle check of an open port: looks for a hang-up (the device
    // unplugged, the other end closed) or a device node that is gone, without
    // taking a byte off the line. Returns lineLost().
    //
    // Reads, writes, purges and this check also keep the port's lock file
    // fresh (touched every PortLockFile::RefreshIntervalMs), so a program
    // without an event loop that works the port keeps its lock.
    bool checkLine();
    // True once a read or checkLine() has found that the open port's line went
    // away; the port stays open until its owner closes it (close()).
    bool lineLost() const { return lineLost_ && isOpen(); }

    // Discards what the driver has received and not yet delivered.
    void purge();
    void raiseRts();
    // Puts the line back as open() found it and lets go of the device.
    void close();

    // The open port's file descriptor (on Windows its handle, as the
    // 32 bits that a handle is guaranteed to fit in), -1 when closed.
    int handle() const { return portHandle_; }

    // The RTS state this program asked for since the port was opened. The
    // line itself cannot be read back on every device (pseudo-terminals).
    bool rtsRaised() const { return rtsRaised_; }

protected:
    // Writes exactly one byte; the result is the write's success, which the
    // protocol does not examine.
    bool writeByte(std::uint8_t byte);

    // Whether the line's XON/XOFF limits and characters are written as a
    // listener's (0, 0, 11h, 13h) or left as the driver had them (the
    // console's port). Flow control is off either way; only Windows keeps
    // such values.
    bool writesListenerFlowValues_ = true;

private:
    using Clock = std::chrono::steady_clock;

    OpenRefusal openClaimed(const QByteArray &device, const QString &given);
    OpenRefusal refuseUnresolved(const QString &given);

    // The system's part (SerialPort_unix.cpp, SerialPort_win.cpp), each
    // called with a port open (releaseDevice() also without).
    // Configures the line that was just claimed, as the class comment says.
    void setUpLine();
    // One read into block[0..] until 256 bytes are in or `deadline`; notes
    // a line that went away in lineLost_. Returns the count delivered.
    int readLine(RxBlock &block, Clock::time_point deadline);
    bool writeLineByte(std::uint8_t byte);
    void purgeLine();
    void setRtsLine();
    bool lineWentAway();
    // Puts the line back as open() found it and lets go of the device.
    void releaseDevice();

#ifdef Q_OS_WIN
    void setUpTimeouts();
    void setUpPortState();
    std::optional<QByteArray> portStateAsFound_; // the driver's DCB, put back at closing
#else
    void configureLine();
    void clearModemLines();
    // Reads what is waiting into block[count..]; false when the line went away.
    bool readWaiting(RxBlock &block, int &count);
    // Sets how many waiting bytes make the line poll readable (its minimum
    // byte count, at most MaxWakeCount); reads never wait for it.
    void wakeWhenWaiting(int bytes);
    // Takes what waits below that count, if anything does.
    void takeStragglers(RxBlock &block, int &count);
    static constexpr int MaxWakeCount = 255;
    std::optional<termios> lineAsFound_;
    std::optional<termios> lineSettings_; // as configured, with the current wake-up count
#endif

    PortClaim claim_;
    PortStatus lastStatus_;
    QByteArray lastDevice_;
    int portHandle_ = -1;
    QString portName_;
    RxBlock replyBuffer_{};
    int replyDelivered_ = 0;
    bool rtsRaised_ = false;
    bool lineLost_ = false;
    MessageSink showMessage_;
    ReceiveTap receiveTap_;
    const DeviceHolderSnapshot *holders_ = nullptr;
};

// The console's port: the receiving side plus the one-byte write of its
// command frames.
class CommandPort : public SerialPort {
public:
    CommandPort() { writesListenerFlowValues_ = false; }
    using SerialPort::writeByte;
};

} // namespace seriallink
