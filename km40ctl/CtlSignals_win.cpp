// The console's control events end a run as the signals do on Linux: Ctrl+C
// and Ctrl+Break as SIGINT (exit 130), closing the console window as SIGHUP
// (129), the end of the session or a shutdown as SIGTERM (143).
#include "km40ctl/CtlSignals.h"

#include <windows.h>

namespace km40ctl {

namespace {

constexpr int Interrupt = 2; // SIGINT
constexpr int HangUp = 1; // SIGHUP
constexpr int Terminate = 15; // SIGTERM

BOOL WINAPI noteControlEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        noteEndingSignal(Interrupt);
        return TRUE; // the run goes on to its end, which comes at once
    case CTRL_CLOSE_EVENT:
        noteEndingSignal(HangUp);
        break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        noteEndingSignal(Terminate);
        break;
    default:
        return FALSE;
    }
    // Windows ends the process once this handler returns (or a few seconds
    // later): wait here while the run closes the port and makes its files
    // whole; its end ends this thread too.
    ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

void installSignalHandlers()
{
    ::SetConsoleCtrlHandler(noteControlEvent, TRUE);
}

} // namespace km40ctl
