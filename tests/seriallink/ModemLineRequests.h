#pragma once

#include <QStringList>

#include <sys/types.h>

// What this process asks of the modem lines of one terminal device while the
// object lives: every TIOCMBIC, TIOCMBIS and TIOCMSET on a descriptor of the
// device, seen by an ioctl() of the test's own that stands in front of the C
// library's (ModemLineRequests.cpp). A pseudo-terminal has no modem lines,
// so what the program asks of them is what a test can see.
class ModemLineRequests {
public:
    explicit ModemLineRequests(dev_t device);
    ~ModemLineRequests();
    ModemLineRequests(const ModemLineRequests &) = delete;
    ModemLineRequests &operator=(const ModemLineRequests &) = delete;

    // "clear DTR RTS", "raise RTS", "set DTR", in order.
    QStringList requests() const;
    // The requests that cleared DTR and RTS both.
    int bothCleared() const;
};
