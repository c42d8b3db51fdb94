#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

#include "seriallink/SerialPort.h"

namespace km40ctl {

// Runs one km40ctl command against the receiver on the request's port and
// gives the exit status. Results go to stdout, messages to stderr.
class CtlCommands {
public:
    explicit CtlCommands(CtlRequest request)
        : request_(std::move(request))
    {}

    ExitCode run();

private:
    ExitCode listPorts();
    ExitCode identify();
    ExitCode read();
    ExitCode write();
    ExitCode analyzer();
    ExitCode capture();
    // The frames' samples by the windows' capture, as CSV.
    ExitCode captureFrames();
    // The bytes as received, for km40sim --replay.
    ExitCode recordStream();
    ExitCode noStream(int frame);

    // Opens the request's port for this program alone, or says why not.
    bool openPort();

    CtlRequest request_;
    seriallink::CommandPort port_;
};

} // namespace km40ctl
