#pragma once

namespace km40ctl {

// What km40ctl's exit status tells a script.
enum ExitCode : int {
    Ok = 0,
    NotConfirmed = 1, // the receiver did not confirm, gave something else, or the line went away
    Usage = 2, // the command line or the values it gives are not acceptable
    PortUnavailable = 3, // the port is missing, busy, or refused to this user
    IoError = 4, // an output file or standard output could not be written
};

// A run ended by signal `signalNumber` exits 128 + the number, as a shell
// reports it: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
constexpr int signalExit(int signalNumber)
{
    return 128 + signalNumber;
}

} // namespace km40ctl
