#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

#include "protocol/ConsoleSession.h"
#include "seriallink/SerialPort.h"

namespace km40ctl {

// Runs one km40ctl command against the receiver on the request's port and
// gives the exit status. Results go to stdout, messages to stderr. Whatever
// ends the command (its end, a failure, a signal), the port is closed before
// the status is given.
class CtlCommands {
public:
    explicit CtlCommands(CtlRequest request)
        : request_(std::move(request))
    {}

    // The exit status: an ExitCode, or 128 + the signal that ended the run.
    int run();

private:
    ExitCode runOnPort();
    // Opens the request's port for this program alone, or says why not.
    bool openPort();

    CtlRequest request_;
    seriallink::CommandPort port_;
};

// What a console sequence's outcome means to a script.
ExitCode exitFor(protocol::ConsoleSession::Outcome outcome);

// The exit status once a command is over: a signal that came wins, then a
// failed standard output, then the command's own status. With --json the
// run's one object is printed here.
int finalStatus(ExitCode status);

} // namespace km40ctl
