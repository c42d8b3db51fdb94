#pragma once

namespace km40ctl {

// SIGINT, SIGTERM and SIGHUP end a run like its normal end (on Windows the
// console's Ctrl+C, Ctrl+Break and close events, taken as those signals,
// CtlSignals_win.cpp): the handler only notes the signal, every loop asks
// for it and stops, the port is closed (line settings restored, exclusive
// flag cleared, lock removed) and the program exits with 128 + the signal. SIGPIPE is ignored: a write to a closed pipe
// fails as an I/O error instead.
void installSignalHandlers();

// The first ending signal that came, or 0.
int pendingSignal();

// What the handlers call (CtlSignals_unix.cpp, CtlSignals_win.cpp): the
// first ending signal is kept.
void noteEndingSignal(int signalNumber);

} // namespace km40ctl
