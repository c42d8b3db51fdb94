#pragma once

#include <QString>
#include <QStringList>

namespace seriallink {

class DeviceHolderSnapshot;
class PortListView;
class SerialPort;

// What the port list does when ports come and go while the window is open.
// `candidates` are the port names the list may hold, in its order
// ("COM1".."COM99"); a name stands before every name of a higher number and
// before the list's empty entries.
//
// A candidate whose device has appeared and would open (its other holders
// looked up in `holders`, one walk for the whole event) goes into the list
// at its place; one whose device is gone leaves it, unless it is the open
// port. Returns the names added and removed.
struct PortListChanges {
    QStringList added;
    QStringList removed;
};
PortListChanges followPortChanges(const SerialPort &port, PortListView &view, const QStringList &candidates,
                                  const DeviceHolderSnapshot &holders);

// Whether the device that `portName` opens is there now.
bool portDeviceExists(const QString &portName);

// After a hang-up: once the device of `lostPort` (the name it was open by)
// is back and would open, and the list still names that port, it is
// selected again as a user's pick would (selectPort()): the status says
// "Подключен порт COMn". False when it was not (yet) reopened.
bool reopenLostPort(SerialPort &port, PortListView &view, const QString &lostPort, const DeviceHolderSnapshot &holders);

// With no port open: opens the first of `arrivals` (ports plugged in
// meanwhile, PortArrivals) that would open, as the start-up opens its port:
// its name goes into the port list, the status says "Подключен порт COMn"
// (as a success: the console's status line loses a failure's colour), and
// RTS is raised where `raiseRts` says so, as after the program's own
// start-up. The name opened, or empty when none was.
QString openArrivedPort(SerialPort &port, PortListView &view, const QStringList &arrivals, bool raiseRts,
                        const DeviceHolderSnapshot &holders);

} // namespace seriallink
