#pragma once

namespace km40ctl {

// What km40ctl's exit status tells a script.
enum ExitCode : int {
    Ok = 0,
    NotConfirmed = 1, // the receiver did not confirm, or gave something else
    Usage = 2, // the command line or the values it gives are not acceptable
    PortUnavailable = 3 // the port is missing, busy, or refused to this user
};

} // namespace km40ctl
