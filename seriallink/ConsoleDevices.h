#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

#include <sys/types.h>

namespace seriallink {

// The kernel's console devices are never probed or opened: a serial console
// (ttyS0 on many machines) would take our commands for a login and give the
// kernel's messages for replies.
//
// Consoles are those that /proc/consoles lists, those that
// /sys/class/tty/console/active names, and /dev/console and /dev/tty0 themselves.
bool isKernelConsole(dev_t device);
// Every console device as the kernel lists them now.
std::vector<dev_t> kernelConsoleDevices();

// The device numbers listed in the text of /proc/consoles: each line ends in
// the device's "major:minor".
std::vector<dev_t> devicesInProcConsoles(const QByteArray &text);

// "4:64" (a line of /sys/class/tty/NAME/dev) as a device number.
std::optional<dev_t> deviceNumber(const QByteArray &majorMinor);

} // namespace seriallink
