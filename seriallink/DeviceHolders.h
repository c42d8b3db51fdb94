#pragma once

#include "seriallink/PortHolder.h"

#include <functional>
#include <optional>

#include <sys/types.h>

namespace seriallink {

// True when a process that we can see, this one included, holds the device
// `device` (a device number) open through another descriptor than
// `ownDescriptor` of this process: the number is among the open descriptors
// listed in /proc/PID/fd. Processes of other users stay hidden from a user
// without privileges; the port's exclusive flag and lock file cover those
// that use them.
bool deviceIsOpenElsewhere(dev_t device, int ownDescriptor);

// The same search, naming the first process found (its PID and program).
// `incomplete` (when given) is set when the search could not look everywhere
// it may for want of descriptors or memory: the device may be held unseen.
std::optional<PortHolder> processHoldingDevice(dev_t device, int ownDescriptor, bool *incomplete = nullptr);

// One open descriptor of a character device in /dev, as the walk of /proc
// finds it.
struct OpenDevice {
    pid_t pid;
    int descriptor;
    dev_t device;
};

// Walks the open descriptors of every process we can see that lead to a
// character device in /dev; stops early once `visit` returns false. Sets
// `incomplete` (when given) as processHoldingDevice() does.
void walkOpenDevices(const std::function<bool(const OpenDevice &)> &visit, bool *incomplete = nullptr);

} // namespace seriallink
