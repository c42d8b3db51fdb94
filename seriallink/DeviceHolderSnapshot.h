#pragma once

#include "seriallink/PortHolder.h"

#include <QMultiHash>

#include <optional>

#include <sys/types.h>

namespace seriallink {

// Who held which character device when it was taken: one walk of /proc that
// serves every port of a discovery, where each claim would otherwise walk it
// again (a few milliseconds each). A process that opens a port after the
// walk is not in it; the port's file lock, exclusive flag and lock file
// still keep such a port from being shared.
class DeviceHolderSnapshot {
public:
    static DeviceHolderSnapshot take();

    // The first process seen holding `device`, except through descriptor
    // `ownDescriptor` of this process (the claim's own open), with its program.
    std::optional<PortHolder> holderOf(dev_t device, int ownDescriptor) const;
    // The walk could not look everywhere it may (descriptors or memory ran
    // short): a device may be held unseen.
    bool incomplete() const { return incomplete_; }

private:
    struct Holder {
        pid_t pid;
        int descriptor;
    };
    QMultiHash<dev_t, Holder> holders_;
    bool incomplete_ = false;
};

} // namespace seriallink
