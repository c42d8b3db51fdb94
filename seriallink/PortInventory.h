#pragma once

#include "seriallink/PortClaim.h"
#include "seriallink/PortHolder.h"
#include "seriallink/UsbIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace seriallink {

class DeviceHolderSnapshot;

// A port as the user can name it, and what it is now.
struct PortEntry {
    enum class State {
        Free, // a terminal nobody holds: it would open
        Busy, // held by another process (holder, when known), its lock file, or an odd lock path
        Refused, // the system refuses this user the device or a folder on its path
        NotATerminal, // no terminal (a file, /dev/null ...)
        Console, // a kernel console or this program's own terminal
        Missing, // no device there after all (an on-board port without hardware answers EIO)
    };

    QString name; // "COM3": what -p and the windows take
    QByteArray device; // the path it opens, as the system takes it
    State state = State::Free;
    QString detail; // why it is not free, one line (PortStatus::detail)
    std::optional<PortHolder> holder; // for Busy, when known
    std::optional<UsbIdentity> usb; // for a USB device
};

// Every port a user can name, found without disturbing any: a port held by
// another program is never opened, nor is a USB device; another free one is
// opened, its modem lines cleared at once as every open clears them, and
// closed. Nothing is written (PortClaim::probe()).
class PortInventory {
public:
    struct Listing {
        QList<PortEntry> ports;
        // Why the list may be incomplete: the ports folder (KM40_PORTS_DIR)
        // could not be read. One line; empty when all went well.
        QString problem;
    };

    // COM1..COM64 of the fixed table whose device exists, or, with
    // KM40_PORTS_DIR set, each entry "com<n>" of that folder that leads to
    // something (listed as COM<n>), in the order of their numbers. A port
    // whose device turns out missing when probed is left out.
    static Listing listPorts();

    // One port by its name and the device path it opens; other holders are
    // looked up in `holders` when given (one walk of /proc for a listing).
    static PortEntry inspect(const QString &name, const QByteArray &devicePath,
                             const DeviceHolderSnapshot *holders = nullptr);

    // "free", "busy", "refused", "not a terminal", "console", "missing":
    // the words of the text and JSON output.
    static QString stateName(PortEntry::State state);
};

} // namespace seriallink
