/*
 * Keeps a port list in step with devices that come and go, and opens a port that has come back or
 * newly arrived. followPortChanges() edits only the list, while reopenLostPort() and
 * openArrivedPort() open a port and do nothing when one is already open. Additions to the list and
 * both ways of opening first pass wouldOpen(), which uses the caller's holder snapshot.
 */
#include "seriallink/PortListFollowing.h"

#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/PortClaim.h"
#include "seriallink/PortNames.h"
#include "seriallink/PortSelection.h"
#include "seriallink/SerialPort.h"

#include <QRegularExpression>

#include <climits>

namespace seriallink {

namespace {

std::optional<int> comNumber(const QString &name)
{
    static const QRegularExpression comPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,8})")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comPattern.match(name);
    return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
}

// Where `name` stands in `items`: after every COM name of a lower number.
int placeFor(const QStringList &items, const QString &name)
{
    // A name without a COM number counts as the highest, so it goes behind the leading COM names.
    const int number = comNumber(name).value_or(INT_MAX);
    int index = 0;
    while (index < items.size()) {
        const std::optional<int> other = comNumber(items[index]);
        // Relies on the list being in number order. With "COM1", "COM4", "" the name COM3 stops at
        // COM4 and gets index 1; COM9 stops at the empty entry and gets index 2.
        if (!other || *other >= number)
            break;
        ++index;
    }
    return index;
}

bool isOpenPort(const SerialPort &port, const QString &name)
{
    return port.isOpen() && port.portName().compare(name, Qt::CaseInsensitive) == 0;
}

// The device of `name` is there and nobody holds it.
bool wouldOpen(const QString &name, const DeviceHolderSnapshot &holders)
{
    const std::optional<QByteArray> path = resolvePortPath(name);
    // The probe comes last because it may open the device.
    return path && deviceExists(*path) && PortClaim::probe(*path, &holders).refusal == OpenRefusal::None;
}

} // namespace

bool portDeviceExists(const QString &portName)
{
    const std::optional<QByteArray> path = resolvePortPath(portName);
    return path && deviceExists(*path);
}

PortListChanges followPortChanges(const SerialPort &port, PortListView &view, const QStringList &candidates,
                                  const DeviceHolderSnapshot &holders)
{
    PortListChanges changes;
    for (const QString &name : candidates) {
        // Read anew for each candidate, since an insertion or deletion in an earlier pass shifts
        // the indexes.
        QStringList items = view.portItems();
        const qsizetype index = items.indexOf(name);
        if (index >= 0) {
            // Only the device's existence counts here, so a listed port that another program takes
            // keeps its entry.
            if (!isOpenPort(port, name) && !portDeviceExists(name)) {
                view.deletePortItem(int(index));
                changes.removed << name;
            }
        } else if (wouldOpen(name, holders)) {
            view.insertPortItem(placeFor(items, name), name);
            changes.added << name;
        }
    }
    return changes;
}

bool reopenLostPort(SerialPort &port, PortListView &view, const QString &lostPort, const DeviceHolderSnapshot &holders)
{
    // selectPort() is given no port name, so the view's text must still be the lost port before it
    // is called.
    if (lostPort.isEmpty() || port.isOpen() || view.portText().compare(lostPort, Qt::CaseInsensitive) != 0
        || !wouldOpen(lostPort, holders))
        return false;
    return selectPort(port, view).outcome == SelectionOutcome::Opened;
}

QString openArrivedPort(SerialPort &port, PortListView &view, const QStringList &arrivals, bool raiseRts,
                        const DeviceHolderSnapshot &holders)
{
    if (port.isOpen())
        return {};
    for (const QString &name : arrivals) {
        // A port can pass the probe and still fail to open, for example when another program takes
        // it in between; the next arrival is then tried.
        if (!wouldOpen(name, holders) || port.open(name) != OpenRefusal::None) {
            port.close();
            continue;
        }
        view.setPortText(name);
        view.reportSelection(QStringLiteral("Подключен порт ") + name, StatusTone::Neutral);
        if (raiseRts)
            port.raiseRts();
        return name;
    }
    return {};
}

} // namespace seriallink
