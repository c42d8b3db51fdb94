#pragma once

#include <vector>

#include <sys/types.h>

namespace seriallink {

// The terminal this program talks to its user through is never a port,
// whatever name leads to it: /dev/tty (which stands for it), the process's
// controlling terminal (by its device number, as /proc/self/stat and an open
// /dev/tty report it), and the terminals on standard input, output and error.
// Writing a command there would type into the user's shell.
bool isOwnTerminal(dev_t device);
// Those terminals' device numbers, as they are now.
std::vector<dev_t> ownTerminalDevices();

} // namespace seriallink
