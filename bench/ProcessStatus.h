#pragma once

#include <sys/types.h>

// Figures of a running process, from /proc (0 or -1 where unreadable).
namespace bench::process_status {

// A "VmRSS:" or "VmHWM:" line of /proc/PID/status, in KiB; pid 0: this process.
long statusKib(pid_t pid, const char *field);
// Entries of /proc/self/fd, the directory handle of the count itself excluded.
int openFdCount();
// CPU time of this process, every thread, in seconds.
double cpuSeconds();

} // namespace bench::process_status
