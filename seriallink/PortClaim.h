#pragma once

#include <QByteArray>

#include <memory>

namespace seriallink {

class PortLockFile;

// Why a port did not open. Every refusal looks the same to the user as a
// missing port; only PermissionDenied is explained (the window says how to
// get access).
enum class OpenRefusal {
    None,
    Missing, // no such device
    NotATerminal, // a file, FIFO, socket, directory, /dev/null ...: never written to
    Console, // a kernel console: never opened
    Busy, // another process holds it, or its live lock file
    PermissionDenied, // the system refused us the device
};

// A port opened for this program alone, with everything that keeps it so:
// the descriptor, its file lock, the terminal's exclusive flag (when we set
// it) and the UUCP lock file. Nothing is written to the device here.
class PortClaim {
public:
    PortClaim();
    ~PortClaim();
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;

    // Opens `devicePath` (non-blocking, not as controlling terminal) once it
    // is known to be a free terminal that is no console.
    OpenRefusal claim(const QByteArray &devicePath);
    // Gives everything back; the exclusive flag is cleared only if we set it.
    void release();

    int descriptor() const { return fd_; }

private:
    OpenRefusal openChecked(const QByteArray &devicePath);
    void takeExclusiveFlag();

    int fd_ = -1;
    bool exclusiveFlagSetHere_ = false;
    std::unique_ptr<PortLockFile> lock_;
};

} // namespace seriallink
