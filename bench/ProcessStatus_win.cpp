// Windows keeps no /proc: the memory and descriptor figures are unreadable
// there, the CPU time comes from the process's own times.
#include "bench/ProcessStatus.h"

#include <cstdint>

#include <windows.h>

namespace bench::process_status {

long statusKib(pid_t pid, const char *field)
{
    (void)pid;
    (void)field;
    return -1;
}

int openFdCount()
{
    return -1;
}

double cpuSeconds()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto seconds = [](const FILETIME &time) {
        return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7; // 100 ns units
    };
    return seconds(kernel) + seconds(user);
}

} // namespace bench::process_status
