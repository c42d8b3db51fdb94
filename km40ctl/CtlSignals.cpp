/*
 * Passes a signal from handler to polling code through one sig_atomic_t, which a handler may
 * write.
 */
#include "km40ctl/CtlSignals.h"

#include <csignal>

namespace km40ctl {

namespace {
volatile std::sig_atomic_t receivedSignal = 0;
} // namespace

void noteEndingSignal(int signalNumber)
{
    if (receivedSignal == 0)
        receivedSignal = signalNumber;
}

int pendingSignal()
{
    return receivedSignal;
}

} // namespace km40ctl
