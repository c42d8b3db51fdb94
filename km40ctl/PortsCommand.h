#pragma once

#include "km40ctl/CtlOptions.h"
#include "km40ctl/ExitCode.h"

#include "seriallink/PortInventory.h"
#include "seriallink/SerialPort.h"

#include <QJsonObject>
#include <QString>

namespace km40ctl {

// km40ctl ports: every port a user can name, with its device, its state
// (free, busy with the holder's program and PID, refused, not a terminal,
// console) and, for a USB device, its vendor, product and serial number.
// Text: one tab-separated line a port; JSON: {"ports": [...]}.
class PortsCommand {
public:
    explicit PortsCommand(const CtlRequest &request)
        : request_(request)
    {}

    ExitCode run();

    static QJsonObject portJson(const seriallink::PortEntry &entry);
    static QString portLine(const seriallink::PortEntry &entry);

private:
    const CtlRequest &request_;
};

// "COM1 (/dev/ttyACM0): busy: locked by minicom (PID 812) ...", for a port
// that did not open; control characters in names and paths escaped.
QString openRefusalText(const QString &portName, const seriallink::SerialPort &port);

} // namespace km40ctl
