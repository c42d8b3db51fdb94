#include "seriallink/PortSelection.h"

#include "seriallink/DeviceHolderSnapshot.h"
#include "seriallink/SerialPort.h"
#include "usertext/IntegerText.h"

#include <QFile>

namespace seriallink {

namespace {

const QString NotConnected = QStringLiteral("COM порт не подключен");

QString comName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

bool refusedForPermission(const SerialPort &port)
{
    return port.lastStatus().refusal == OpenRefusal::PermissionDenied;
}

// The devices refused for lack of permission during a discovery, each once.
class RefusedDevices {
public:
    void note(const SerialPort &port)
    {
        const QString device = QFile::decodeName(port.lastDevice());
        if (refusedForPermission(port) && !devices_.contains(device))
            devices_ << device;
    }
    const QStringList &devices() const { return devices_; }

private:
    QStringList devices_;
};

// The port uses `holders` for as long as this lives.
class SnapshotInUse {
public:
    SnapshotInUse(SerialPort &port, const DeviceHolderSnapshot &holders)
        : port_(port)
    {
        port_.useHolderSnapshot(&holders);
    }
    ~SnapshotInUse() { port_.useHolderSnapshot(nullptr); }
    SnapshotInUse(const SnapshotInUse &) = delete;
    SnapshotInUse &operator=(const SnapshotInUse &) = delete;

private:
    SerialPort &port_;
};

} // namespace

void discoverPorts(SerialPort &port, PortListView &view, const DiscoveryPlan &plan)
{
    const DeviceHolderSnapshot holders = DeviceHolderSnapshot::take();
    const SnapshotInUse oneWalk(port, holders);
    // Descending, so that item COMm stays at index m-1 for every m below n
    // while item n-1 is removed.
    RefusedDevices refused;
    for (int n = plan.portCount; n >= 1; --n) {
        if (port.open(comName(n)) == OpenRefusal::None) {
            port.close();
        } else {
            refused.note(port);
            view.deletePortItem(n - 1);
        }
    }

    for (int n = 1; n <= plan.portCount; ++n) {
        if (port.open(comName(n)) != OpenRefusal::None) {
            refused.note(port);
            continue;
        }
        view.setPortText(comName(n));
        view.writeStatus(QStringLiteral("Подключен порт ") + view.portText());
        if (plan.raiseRtsOnOpen)
            port.raiseRts();
        return;
    }
    view.writeStatus(QStringLiteral("Нет свободных СОМ портов"));
    if (!refused.devices().isEmpty())
        view.reportPermissionRefused(refused.devices());
}

SelectionResult selectPort(SerialPort &port, PortListView &view)
{
    const QString text = view.portText();
    if (text.size() < 4 || text.size() > 5)
        return {SelectionOutcome::Ignored, {}};
    const QString numberText = text.mid(3);

    // The number is checked before anything is closed: a text that is no
    // number changes nothing, so the status line stays true.
    const std::optional<int> number = usertext::parseIntegerText(numberText);
    if (!number)
        return {SelectionOutcome::NotAnInteger, numberText};

    const bool wasOpen = port.isOpen();
    port.close();
    // A number of 0 (mod 256) reads as "no port": no device stays open
    // under it.
    const bool opened = port.open(text) == OpenRefusal::None && (*number & 0xFF) != 0;
    if (!opened) {
        const bool refused = refusedForPermission(port);
        const QString device = QFile::decodeName(port.lastDevice());
        port.close();
        if (wasOpen)
            view.reportSelection(NotConnected, StatusTone::Failure);
        if (refused)
            view.reportPermissionRefused({device});
        return {SelectionOutcome::Failed, numberText};
    }
    view.reportSelection(QStringLiteral("Подключен порт COM") + numberText, StatusTone::Neutral);
    port.raiseRts();
    return {SelectionOutcome::Opened, numberText};
}

void closeLostLine(SerialPort &port, PortListView &view)
{
    port.close();
    view.reportSelection(NotConnected, StatusTone::Failure);
}

} // namespace seriallink
