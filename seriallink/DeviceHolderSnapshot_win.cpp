// Windows keeps no list of who holds which device that a program may read
// (Linux's /proc): the snapshot is empty, and a claim relies on the exclusive
// open and the port's mark (PortClaim_win.cpp). Windows has no kernel
// consoles or terminals among its serial ports either.
#include "seriallink/DeviceHolderSnapshot.h"

namespace seriallink {

DeviceHolderSnapshot DeviceHolderSnapshot::take()
{
    return DeviceHolderSnapshot();
}

std::optional<PortHolder> DeviceHolderSnapshot::holderOf(dev_t device, int ownDescriptor) const
{
    Q_UNUSED(device);
    Q_UNUSED(ownDescriptor);
    return std::nullopt;
}

bool DeviceHolderSnapshot::isKernelConsole(dev_t device) const
{
    Q_UNUSED(device);
    return false;
}

bool DeviceHolderSnapshot::isOwnTerminal(dev_t device) const
{
    Q_UNUSED(device);
    return false;
}

} // namespace seriallink
