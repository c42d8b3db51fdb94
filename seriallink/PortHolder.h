#pragma once

#include <QString>

#include <sys/types.h>

namespace seriallink {

// The process that has a port: from its lock file or from the descriptors it
// holds open. The program name is empty when it could not be learnt.
struct PortHolder {
    pid_t pid = 0;
    QString program;

    bool operator==(const PortHolder &) const = default;
};

// The program name of a running process (its executable's file name, else
// /proc/PID/comm), empty if unknown.
QString programOfProcess(pid_t pid);

} // namespace seriallink
