/*
 * Turns the probe of a port into the entry a listing shows. inspect() probes the device path once
 * and fills the entry from that one result, and stateName() gives the state's word for output.
 */
#include "seriallink/PortInventory.h"

namespace seriallink {

namespace {

PortEntry::State stateFor(OpenRefusal refusal)
{
    switch (refusal) {
    case OpenRefusal::None:
        return PortEntry::State::Free;
    case OpenRefusal::Busy:
        return PortEntry::State::Busy;
    case OpenRefusal::PermissionDenied:
        return PortEntry::State::Refused;
    case OpenRefusal::Console:
        return PortEntry::State::Console;
    case OpenRefusal::Missing:
        return PortEntry::State::Missing;
    // Leaves the switch to share the last return, which also catches a value outside the enum.
    // Without a default label, compilers can warn here when OpenRefusal gains a value.
    case OpenRefusal::NotATerminal:
        break;
    }
    return PortEntry::State::NotATerminal;
}

} // namespace

PortEntry PortInventory::inspect(const QString &name, const QByteArray &devicePath, const DeviceHolderSnapshot *holders)
{
    const PortStatus status = PortClaim::probe(devicePath, holders);
    PortEntry entry;
    entry.name = name;
    entry.device = devicePath;
    entry.state = stateFor(status.refusal);
    entry.detail = status.detail;
    entry.holder = status.holder;
    // Busy, refused and console ports get their USB identity too, so a port that cannot be opened
    // can still be told apart.
    if (entry.state != PortEntry::State::Missing && entry.state != PortEntry::State::NotATerminal)
        entry.usb = usbIdentityOfPort(devicePath);
    return entry;
}

QString PortInventory::stateName(PortEntry::State state)
{
    switch (state) {
    case PortEntry::State::Free:
        return QStringLiteral("free");
    case PortEntry::State::Busy:
        return QStringLiteral("busy");
    case PortEntry::State::Refused:
        return QStringLiteral("refused");
    case PortEntry::State::NotATerminal:
        return QStringLiteral("not a terminal");
    case PortEntry::State::Console:
        return QStringLiteral("console");
    case PortEntry::State::Missing:
        return QStringLiteral("missing");
    }
    return QString();
}

} // namespace seriallink
