#pragma once

#include "km40ctl/UnitAttempt.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace km40ctl {

// The units a station run tests, found from the command line:
//   -p NAME         a COM name or a device path, as every command takes it
//   -p usb:SERIAL   the port whose USB device has that serial number,
//                   whatever name it got
//   --all           every free port (the ports that answer identify are the
//                   units; UnitRun's probing)
struct StationSelection {
    QStringList ports; // to test, in the order given
    QList<UnitAttempt> untested; // given, but found nowhere (usb:SERIAL): errors of their own
    QStringList notices; // --all: the ports passed over and why
    QString error; // the command line names one device twice: nothing is tested
};

inline constexpr QLatin1StringView UsbSerialPrefix("usb:");

StationSelection selectStationUnits(const QStringList &given, bool all);

} // namespace km40ctl
