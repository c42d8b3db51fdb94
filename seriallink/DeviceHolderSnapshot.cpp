/*
 * Files every open device found in one walk of /proc under its device number, then answers holder
 * queries from that record.
 */
#include "seriallink/DeviceHolderSnapshot.h"

#include "seriallink/DeviceHolders.h"

#include <unistd.h>

namespace seriallink {

DeviceHolderSnapshot DeviceHolderSnapshot::take()
{
    DeviceHolderSnapshot snapshot;
    walkOpenDevices(
        [&snapshot](const OpenDevice &open) {
            snapshot.holders_.insert(open.device, Holder{open.pid, open.descriptor});
            return true;
        },
        &snapshot.incomplete_);
    return snapshot;
}

std::optional<PortHolder> DeviceHolderSnapshot::holderOf(dev_t device, int ownDescriptor) const
{
    const pid_t ownProcess = ::getpid();
    std::optional<pid_t> found;
    for (auto it = holders_.constFind(device); it != holders_.cend() && it.key() == device; ++it) {
        // Both must match: another descriptor of this process on the same device still counts as a
        // holder.
        if (it->pid == ownProcess && it->descriptor == ownDescriptor)
            continue;
        // The lowest PID, as the walk of /proc in its order would name it.
        if (!found || it->pid < *found)
            found = it->pid;
    }
    if (!found)
        return std::nullopt;
    // The program is looked up now, not during the walk, and only for the process reported.
    return PortHolder{*found, programOfProcess(*found)};
}

} // namespace seriallink
