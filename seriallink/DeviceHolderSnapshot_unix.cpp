/*
 * Walks /proc once and keeps what it found, so that questions about many ports are answered from
 * memory. The answers are as old as take(): a device opened or closed since then goes unnoticed,
 * while a holder's program name is looked up at the time of the question.
 */
#include "seriallink/DeviceHolderSnapshot.h"

#include "seriallink/ConsoleDevices.h"
#include "seriallink/DeviceHolders.h"
#include "seriallink/OwnTerminal.h"

#include <algorithm>

#include <unistd.h>

namespace seriallink {

DeviceHolderSnapshot DeviceHolderSnapshot::take()
{
    DeviceHolderSnapshot snapshot;
    walkOpenDevices(
        [&snapshot](const OpenDevice &open) {
            snapshot.holders_.insert(open.device, Holder{open.pid, open.descriptor});
            // The walk must go on to its end here, since later questions may concern any device.
            return true;
        },
        &snapshot.incomplete_);
    snapshot.consoles_ = kernelConsoleDevices();
    snapshot.ownTerminals_ = ownTerminalDevices();
    return snapshot;
}

bool DeviceHolderSnapshot::isKernelConsole(dev_t device) const
{
    return std::find(consoles_.begin(), consoles_.end(), device) != consoles_.end();
}

bool DeviceHolderSnapshot::isOwnTerminal(dev_t device) const
{
    return std::find(ownTerminals_.begin(), ownTerminals_.end(), device) != ownTerminals_.end();
}

std::optional<PortHolder> DeviceHolderSnapshot::holderOf(dev_t device, int ownDescriptor) const
{
    const pid_t ownProcess = ::getpid();
    std::optional<pid_t> found;
    for (auto it = holders_.constFind(device); it != holders_.cend() && it.key() == device; ++it) {
        // With ownDescriptor -1 nothing is skipped, so a descriptor this process itself has on the
        // device counts as a holder.
        if (it->pid == ownProcess && it->descriptor == ownDescriptor)
            continue;
        // The lowest PID, as the walk of /proc in its order would name it.
        if (!found || it->pid < *found)
            found = it->pid;
    }
    if (!found)
        return std::nullopt;
    return PortHolder{*found, programOfProcess(*found)};
}

} // namespace seriallink
