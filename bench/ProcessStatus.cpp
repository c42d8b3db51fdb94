/*
 * Reads a process's memory, descriptor and CPU figures from /proc and the process clock.
 */
#include "bench/ProcessStatus.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>

namespace bench::process_status {

long statusKib(pid_t pid, const char *field)
{
    const std::string path = pid == 0 ? "/proc/self/status" : "/proc/" + std::to_string(pid) + "/status";
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1;
    // Stays -1 when no line starts with the field.
    long kib = -1;
    char line[256];
    const std::size_t fieldLength = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, fieldLength) == 0) {
            // The field must include its colon: the number is read right after it, with blanks
            // skipped, so "VmRSS:   5120 kB" gives 5120.
            std::sscanf(line + fieldLength, "%ld", &kib);
            break;
        }
    }
    std::fclose(file);
    return kib;
}

int openFdCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    // The open directory stream holds a descriptor that is listed too: five entries mean four were
    // open before.
    return count - 1;
}

double cpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace bench::process_status
