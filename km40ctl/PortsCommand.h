#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

#include "seriallink/PortClaim.h"
#include "seriallink/SerialPort.h"

#include <QString>

namespace km40ctl {

// km40ctl ports: every port this machine offers, with its state.
class PortsCommand {
public:
    explicit PortsCommand(const CtlRequest &request)
        : request_(request)
    {}

    ExitCode run();

private:
    const CtlRequest &request_;
};

// free, missing, not a terminal, kernel console, busy, refused.
QString refusalText(seriallink::OpenRefusal refusal);
// "COM1 (/dev/ttyACM0): busy", for a port that did not open.
QString openRefusalText(const QString &portName, const seriallink::SerialPort &port);
// A path or name as printed: control characters as \n, \t, \xHH.
QString printable(const QString &text);

} // namespace km40ctl
