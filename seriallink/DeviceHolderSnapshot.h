#pragma once

#include "seriallink/PortHolder.h"

#include <QMultiHash>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace seriallink {

// Who held which character device when it was taken: one walk of /proc that
// serves every port of a discovery, where each claim would otherwise walk it
// again (a few milliseconds each). A process that opens a port after the
// walk is not in it; the port's file lock, exclusive flag and lock file
// still keep such a port from being shared. With it, the terminals that are
// never ports, the kernel's consoles and this program's own, are looked up
// once for the discovery too, instead of once for each port.
class DeviceHolderSnapshot {
public:
    static DeviceHolderSnapshot take();

    // The first process seen holding `device`, except through descriptor
    // `ownDescriptor` of this process (the claim's own open), with its program.
    std::optional<PortHolder> holderOf(dev_t device, int ownDescriptor) const;
    // The walk could not look everywhere it may (descriptors or memory ran
    // short): a device may be held unseen.
    bool incomplete() const { return incomplete_; }

    // As isKernelConsole() and isOwnTerminal() answered when it was taken.
    bool isKernelConsole(dev_t device) const;
    bool isOwnTerminal(dev_t device) const;

private:
    struct Holder {
        pid_t pid;
        int descriptor;
    };
    QMultiHash<dev_t, Holder> holders_;
    bool incomplete_ = false;
    std::vector<dev_t> consoles_;
    std::vector<dev_t> ownTerminals_;
};

} // namespace seriallink
