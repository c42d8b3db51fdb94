/*
 * Turns the ports and serial numbers of the command line into the list of ports a station tests.
 * The machine's ports are listed at most once, and just where --all or a usb: name needs it. With
 * --all the free ports are taken and the others become notices. Otherwise each name is resolved
 * first to a port and then to a device, so that two spellings of one device are caught before a
 * test starts.
 */
#include "km40ctl/StationUnits.h"

#include "seriallink/PortInventory.h"
#include "seriallink/PortNames.h"
#include "seriallink/PrintablePath.h"

#include <QFile>
#include <QFileInfo>

namespace km40ctl {

namespace {

using seriallink::PortEntry;
using seriallink::PortInventory;

// What a port name leads to, links followed, for telling two names of one
// device apart; the name itself where it leads nowhere yet.
QString deviceOf(const QString &port)
{
    const std::optional<QByteArray> path = seriallink::resolvePortOrDevicePath(port);
    if (!path)
        return port;
    const QString canonical = QFileInfo(QFile::decodeName(*path)).canonicalFilePath();
    // canonicalFilePath() gives an empty text for a path that does not exist, so a device that is
    // not plugged in is compared by its plain path.
    return canonical.isEmpty() ? QFile::decodeName(*path) : canonical;
}

// Start and end are one instant, as nothing ran. The serial number asked for is stored as the USB
// identity, so the attempt still says which unit was meant.
UnitAttempt untestedUnit(const QString &given, const QString &serial, const QString &code, const QString &error)
{
    UnitAttempt unit;
    unit.port = given;
    unit.usb = seriallink::UsbIdentity{};
    unit.usb->serialNumber = serial;
    unit.start = unit.end = QDateTime::currentDateTime();
    unit.verdict = Verdict::Error;
    unit.errorCode = code;
    unit.error = error;
    return unit;
}

} // namespace

StationSelection selectStationUnits(const QStringList &given, bool all)
{
    StationSelection selection;
    QList<PortEntry> listed;
    bool listing = all;
    for (const QString &port : given)
        listing = listing || port.startsWith(UsbSerialPrefix);
    if (listing) {
        const PortInventory::Listing found = PortInventory::listPorts();
        listed = found.ports;
        if (!found.problem.isEmpty())
            selection.notices << found.problem;
    }
    if (all) {
        for (const PortEntry &entry : std::as_const(listed)) {
            if (entry.state == PortEntry::State::Free) {
                selection.ports << entry.name;
                continue;
            }
            QString why = PortInventory::stateName(entry.state);
            if (entry.holder)
                why += QStringLiteral(" (%1 PID %2)").arg(entry.holder->program).arg(entry.holder->pid);
            selection.notices << QStringLiteral("%1 (%2): %3: not tested")
                                     .arg(entry.name, seriallink::printablePath(entry.device), why);
        }
        return selection;
    }
    QStringList devices;
    QStringList names;
    for (const QString &port : given) {
        QString name = port;
        if (port.startsWith(UsbSerialPrefix)) {
            const QString serial = port.mid(UsbSerialPrefix.size());
            QStringList matches;
            for (const PortEntry &entry : std::as_const(listed)) {
                if (entry.usb && entry.usb->serialNumber == serial)
                    matches << entry.name;
            }
            // Just one match will do. No match and several matches both become an untested unit,
            // and the loop goes on with the names that are left.
            if (matches.size() != 1) {
                selection.untested << untestedUnit(
                    port, serial, QStringLiteral("port-missing"),
                    matches.isEmpty() ? QStringLiteral("%1: no port leads to a USB device with the serial number %2")
                                            .arg(port, serial)
                                      : QStringLiteral("%1: the serial number %2 is the USB device of %3 at once")
                                            .arg(port, serial, matches.join(QStringLiteral(", "))));
                continue;
            }
            name = matches.first();
        }
        const QString device = deviceOf(name);
        // devices and names grow together, so an index into one fits the other. A link and its
        // target, for example, give the same device and end here. Ports gathered before stay in
        // the selection, so error has to be looked at first.
        if (const qsizetype twice = devices.indexOf(device); twice >= 0) {
            selection.error = QStringLiteral("%1 and %2 are the same device (%3): each unit once")
                                  .arg(names.at(twice), port, seriallink::printablePath(QFile::encodeName(device)));
            return selection;
        }
        devices << device;
        names << port;
        selection.ports << name;
    }
    return selection;
}

} // namespace km40ctl
