// The port's system calls on Windows: the Win32 serial communications
// interface, synchronous, with the driver's own time-outs.
#include "seriallink/SerialPort.h"

#include "seriallink/WindowsHandle.h"
#include "usertext/WindowsErrorText.h"

#include <cstring>

#include <windows.h>

namespace seriallink {

namespace {

// A read of n bytes ends once they are in or 10 ms + n ms after it began; a
// write of n bytes must be done within the same.
constexpr COMMTIMEOUTS LineTimeouts{
    0, // ReadIntervalTimeout: no time-out between bytes
    1, // ReadTotalTimeoutMultiplier
    10, // ReadTotalTimeoutConstant
    1, // WriteTotalTimeoutMultiplier
    10, // WriteTotalTimeoutConstant
};

constexpr DWORD InputQueueBytes = 16384; // about 1.4 s of the stream
constexpr DWORD OutputQueueBytes = 200; // more than any command frame

// The line: 115200 baud, 8 data bits, no parity, one stop bit; every byte
// passes unchanged and there is no flow control of any kind: of the flag
// word only fBinary is set, DTR and RTS are held low (RTS until raised).
void setLineFields(DCB &dcb)
{
    dcb.BaudRate = CBR_115200;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 0;
    dcb.fDummy2 = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
}

} // namespace

void SerialPort::setUpLine()
{
    setUpTimeouts();
    setUpPortState();
    ::SetupComm(windowsHandle(portHandle_), InputQueueBytes, OutputQueueBytes); // a hint the driver may ignore
}

void SerialPort::setUpTimeouts()
{
    COMMTIMEOUTS timeouts{};
    if (!::GetCommTimeouts(windowsHandle(portHandle_), &timeouts)) {
        if (showMessage_)
            showMessage_(QStringLiteral("Error getting timeouts"));
        return;
    }
    timeouts = LineTimeouts;
    if (!::SetCommTimeouts(windowsHandle(portHandle_), &timeouts) && showMessage_)
        showMessage_(QStringLiteral("Error setting timeouts"));
}

void SerialPort::setUpPortState()
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(windowsHandle(portHandle_), &dcb)) {
        const DWORD code = ::GetLastError();
        if (showMessage_)
            showMessage_(QStringLiteral("Error getting DCB, error # %1").arg(quint32(code)));
        return;
    }
    portStateAsFound_ = QByteArray(reinterpret_cast<const char *>(&dcb), sizeof dcb);
    setLineFields(dcb);
    if (writesListenerFlowValues_) {
        dcb.XonLim = 0;
        dcb.XoffLim = 0;
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
    }
    if (!::SetCommState(windowsHandle(portHandle_), &dcb)) {
        const QString systemText = usertext::windowsErrorTextAsGiven(::GetLastError());
        if (showMessage_)
            showMessage_(QStringLiteral("Error setting DCB, error = (%1)%2").arg(systemText.size()).arg(systemText));
    }
}

int SerialPort::readLine(RxBlock &block, Clock::time_point deadline)
{
    Q_UNUSED(deadline); // the driver's total time-out ends the read
    DWORD count = 0;
    if (!::ReadFile(windowsHandle(portHandle_), block.data(), DWORD(RxBufferSize), &count, nullptr)) {
        // A device that went away (the USB cable pulled) fails every read.
        lineLost_ = true;
        return 0;
    }
    return int(count);
}

bool SerialPort::lineWentAway()
{
    DWORD errors = 0;
    COMSTAT status{};
    return !::ClearCommError(windowsHandle(portHandle_), &errors, &status);
}

bool SerialPort::writeLineByte(std::uint8_t byte)
{
    DWORD written = 0;
    return ::WriteFile(windowsHandle(portHandle_), &byte, 1, &written, nullptr) && written == 1;
}

void SerialPort::purgeLine()
{
    ::PurgeComm(windowsHandle(portHandle_), PURGE_RXCLEAR);
}

void SerialPort::setRtsLine()
{
    ::EscapeCommFunction(windowsHandle(portHandle_), SETRTS);
}

void SerialPort::releaseDevice()
{
    if (portHandle_ >= 0 && portStateAsFound_ && portStateAsFound_->size() == qsizetype(sizeof(DCB))) {
        DCB found{};
        std::memcpy(&found, portStateAsFound_->constData(), sizeof found);
        ::SetCommState(windowsHandle(portHandle_), &found);
    }
    portStateAsFound_.reset();
    claim_.release();
    portHandle_ = -1;
}

} // namespace seriallink
