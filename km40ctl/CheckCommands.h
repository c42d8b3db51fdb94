#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

#include "seriallink/SerialPort.h"

namespace km40ctl {

// The receiver's hardware checks that the console keeps hidden: adc (the
// ADC code), jumper-test (the closed- and the open-jumper test, each passed
// or failed with the jumper bits it read) and self-test (the receiver's own
// check). A check that fails or is not confirmed exits 1.
class CheckCommands {
public:
    CheckCommands(const CtlRequest &request, seriallink::CommandPort &port)
        : request_(request)
        , port_(port)
    {}

    ExitCode run();

private:
    ExitCode adc();
    ExitCode jumperTest();
    ExitCode selfTest();

    const CtlRequest &request_;
    seriallink::CommandPort &port_;
};

} // namespace km40ctl
