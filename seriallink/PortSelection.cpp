#include "seriallink/PortSelection.h"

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

bool tryOpen(SerialPort &port, std::uint8_t number, const QString &name)
{
    port.setPortNumber(number);
    port.OpenPort(name);
    return port.PortNumber() != 0;
}

bool refusedForPermission(const SerialPort &port)
{
    return port.lastRefusal() == OpenRefusal::PermissionDenied;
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

} // namespace

void discoverPorts(SerialPort &port, PortListView &view, const DiscoveryPlan &plan)
{
    // Descending, so that item COMm stays at index m-1 for every m below n
    // while item n-1 is removed.
    RefusedDevices refused;
    for (int n = plan.portCount; n >= 1; --n) {
        if (tryOpen(port, std::uint8_t(n), comName(n))) {
            port.ClosePort();
        } else {
            refused.note(port);
            view.deletePortItem(n - 1);
        }
    }

    for (int n = 1; n <= plan.portCount; ++n) {
        if (!tryOpen(port, std::uint8_t(n), comName(n))) {
            refused.note(port);
            continue;
        }
        view.setPortText(comName(n));
        view.writeStatus(QStringLiteral("Подключен порт ") + view.portText());
        if (plan.raiseRtsOnOpen)
            port.RaiseRts();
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

    const bool wasOpen = port.PortNumber() != 0;
    port.ClosePort();
    tryOpen(port, std::uint8_t(*number & 0xFF), text);
    if (port.PortNumber() == 0) {
        const bool refused = refusedForPermission(port);
        const QString device = QFile::decodeName(port.lastDevice());
        // A number of 0 (mod 256) reads as "no port": do not keep a device
        // open under it.
        port.ClosePort();
        if (wasOpen)
            view.reportSelection(NotConnected, StatusTone::Failure);
        if (refused)
            view.reportPermissionRefused({device});
        return {SelectionOutcome::Failed, numberText};
    }
    view.reportSelection(QStringLiteral("Подключен порт COM") + numberText, StatusTone::Neutral);
    port.RaiseRts();
    return {SelectionOutcome::Opened, numberText};
}

void closeLostLine(SerialPort &port, PortListView &view)
{
    port.ClosePort();
    view.reportSelection(NotConnected, StatusTone::Failure);
}

} // namespace seriallink
