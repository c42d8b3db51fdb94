#include "km40ctl/CtlSignals.h"

#include <csignal>
#include <initializer_list>

namespace km40ctl {

void installSignalHandlers()
{
    struct sigaction action {};
    action.sa_handler = noteEndingSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait that a signal interrupts returns, and the loop
    // around it sees the signal at once.
    action.sa_flags = 0;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace km40ctl
