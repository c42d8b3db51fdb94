#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

#include "seriallink/SerialPort.h"

namespace km40ctl {

// The receiver's hardware checks that the console keeps hidden: adc (the
// ADC code), jumper-test (the closed-jumper test with --closed, the
// open-jumper test with --open, both one after the other without either;
// each passed or failed with the jumper bits it read and, when failed, the
// jumpers that read otherwise) and self-test (the receiver's own check:
// pass when it confirms, fail when it answers otherwise). A check that fails
// or is not confirmed exits 1.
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
