// The ports of a listing on Windows: every serial port Windows knows now.
#include "seriallink/PortInventory.h"

#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortNames.h"
#include "seriallink/WindowsSerialPorts.h"

namespace seriallink {

PortInventory::Listing PortInventory::listPorts()
{
    Listing listing;
    const DeviceHolderSnapshot holders = DeviceHolderSnapshot::take();
    for (const QString &name : presentPortNames()) {
        const std::optional<QByteArray> device = resolvePortPath(name);
        if (!device)
            continue;
        const PortEntry entry = inspect(name, *device, &holders);
        // A name left behind by a device that is gone, or one that leads to
        // no serial device (wine's empty port entries), is no port.
        if (entry.state != PortEntry::State::Missing && entry.state != PortEntry::State::NotATerminal)
            listing.ports += entry;
    }
    return listing;
}

} // namespace seriallink
