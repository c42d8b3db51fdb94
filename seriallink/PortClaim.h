#pragma once

#include "seriallink/PortHolder.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace seriallink {

class DeviceHolderSnapshot;
class PortLockFile;

// Why a port did not open. The windows show every refusal as a missing port
// and explain only PermissionDenied (how to get access); the command line
// prints the detail of PortStatus.
enum class OpenRefusal {
    None,
    Missing, // no such device
    NotATerminal, // a file, FIFO, socket, directory, /dev/null ...: never written to
    Console, // a kernel console, /dev/tty or this program's own terminal: never opened
    Busy, // another process holds it, or its lock file (live, or no regular file)
    PermissionDenied, // the system refused us the device, or a folder on its path
};

// A port's state as a claim or a probe found it.
struct PortStatus {
    OpenRefusal refusal = OpenRefusal::None;
    // One line (English) saying why, for the command line: "locked by minicom
    // (PID 812) in /run/lock/LCK..ttyACM0", "folder /x cannot be searched"...
    // Empty for None.
    QString detail;
    std::optional<PortHolder> holder; // who has a busy port, when known
};

// A port opened for this program alone, with everything that keeps it so.
// On Linux: the descriptor, its file lock, the terminal's exclusive flag
// (when we set it) and the UUCP lock file, named by the device's own path
// (links resolved). On Windows: the handle of the exclusive open and the
// port's mark that the KM40 programs leave for each other (a named object
// per port, for drivers that let a second opener in). Nothing is written to
// the device here.
class PortClaim {
public:
    PortClaim();
    ~PortClaim();
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;

    // Opens `devicePath` (non-blocking, not as controlling terminal) once it
    // is known to be a free terminal that is neither a console nor our own.
    // Other holders are looked up in `holders` when given (a discovery's one
    // walk of /proc), else by a walk of its own.
    OpenRefusal claim(const QByteArray &devicePath, const DeviceHolderSnapshot *holders = nullptr);
    // What the last claim() found, with the detail of a refusal.
    const PortStatus &status() const { return status_; }
    // Gives everything back; the exclusive flag is cleared only if we set it.
    void release();

    // The descriptor; on Windows the handle as its 32 significant bits.
    int descriptor() const { return fd_; }
    // Keeps the held lock file fresh (PortLockFile::refreshIfDue()).
    void refreshLock();

    // The same checks as claim() without taking the port, for a discovery
    // that lists the ports or follows the cable: never writes, never takes
    // the lock file or the exclusive flag. Whatever can be told without
    // opening the port is told so (its node, a kernel console or our own
    // terminal, a live lock file, another process holding it, this user's
    // permission), and a USB device, which is there exactly while its node
    // is, is not opened either: the first open of a serial line raises its
    // DTR and RTS. Any other port nothing speaks against (an on-board port,
    // whose node stands with or without its hardware) is opened, its modem
    // lines cleared at once as every open clears them, and closed again.
    static PortStatus probe(const QByteArray &devicePath, const DeviceHolderSnapshot *holders = nullptr);

private:
    PortStatus openChecked(const QByteArray &devicePath, bool keep, const DeviceHolderSnapshot *holders);

    int fd_ = -1;
#ifdef Q_OS_WIN
    int portMark_ = -1; // the named mutex of the port, held while it is ours
#else
    void takeExclusiveFlag();
    bool exclusiveFlagSetHere_ = false;
    std::unique_ptr<PortLockFile> lock_;
#endif
    PortStatus status_;
};

} // namespace seriallink
