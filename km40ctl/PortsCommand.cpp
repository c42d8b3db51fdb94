/*
 * Lists the ports as a table or as JSON, and words the refusal of a port that did not open. run()
 * takes one listing from PortInventory, turns each entry into both forms with portJson() and
 * portLine(), and prints the form the request asks for. openRefusalText() stands apart from the
 * listing: it reads what a SerialPort remembers of its last attempt.
 */
#include "km40ctl/PortsCommand.h"

#include "km40ctl/CtlOutput.h"

#include "seriallink/PrintablePath.h"

#include <QJsonArray>

namespace km40ctl {

using seriallink::PortEntry;
using seriallink::PortInventory;
using seriallink::printablePath;

namespace {

QString stateText(seriallink::OpenRefusal refusal)
{
    switch (refusal) {
    case seriallink::OpenRefusal::None:
        return QStringLiteral("free");
    case seriallink::OpenRefusal::Missing:
        return QStringLiteral("missing");
    case seriallink::OpenRefusal::NotATerminal:
        return QStringLiteral("not a terminal");
    case seriallink::OpenRefusal::Console:
        return QStringLiteral("console");
    case seriallink::OpenRefusal::Busy:
        return QStringLiteral("busy");
    case seriallink::OpenRefusal::PermissionDenied:
        return QStringLiteral("refused");
    }
    // Reached only by a value outside the enumerators; the text is then empty.
    return QString();
}

} // namespace

QString openRefusalText(const QString &portName, const seriallink::SerialPort &port)
{
    const QByteArray device = port.lastDevice();
    const seriallink::PortStatus &status = port.lastStatus();
    // The three texts go in by one arg() call, so a "%2" inside a port name stays as it is and is
    // not taken for a place to fill.
    QString text =
        QStringLiteral("%1 (%2): %3")
            .arg(printablePath(portName.toUtf8()),
                 device.isEmpty() ? QStringLiteral("no device") : printablePath(device), stateText(status.refusal));
    if (!status.detail.isEmpty())
        text += QStringLiteral(": ") + status.detail;
    return text;
}

QJsonObject PortsCommand::portJson(const PortEntry &entry)
{
    QJsonObject port{
        {QStringLiteral("name"), entry.name},
        {QStringLiteral("device"), printablePath(entry.device)},
        {QStringLiteral("state"), PortInventory::stateName(entry.state)},
    };
    if (!entry.detail.isEmpty())
        port.insert(QStringLiteral("detail"), entry.detail);
    // Detail, holder and usb are left out when unknown, so a script must test for the key and not
    // expect null.
    if (entry.holder) {
        port.insert(QStringLiteral("holder"),
                    QJsonObject{{QStringLiteral("pid"), qint64(entry.holder->pid)},
                                {QStringLiteral("program"), entry.holder->program}});
    }
    if (entry.usb) {
        port.insert(QStringLiteral("usb"),
                    QJsonObject{
                        {QStringLiteral("vendorId"), entry.usb->vendorId},
                        {QStringLiteral("productId"), entry.usb->productId},
                        {QStringLiteral("manufacturer"), entry.usb->manufacturer},
                        {QStringLiteral("product"), entry.usb->product},
                        {QStringLiteral("serialNumber"), entry.usb->serialNumber},
                    });
    }
    return port;
}

QString PortsCommand::portLine(const PortEntry &entry)
{
    QString state = PortInventory::stateName(entry.state);
    // A holder minicom with PID 812 adds " (minicom PID 812)"; a holder whose program is not known
    // shows as "?".
    if (entry.holder) {
        state += QStringLiteral(" (%1 PID %2)")
                     .arg(entry.holder->program.isEmpty() ? QStringLiteral("?") : entry.holder->program)
                     .arg(entry.holder->pid);
    }
    QString usb;
    if (entry.usb) {
        // The tab belongs to this part, so the line of a port without USB data ends after its
        // third column.
        usb = QStringLiteral("\t%1:%2 %3 %4 %5")
                  .arg(entry.usb->vendorId, entry.usb->productId, printablePath(entry.usb->manufacturer.toUtf8()),
                       printablePath(entry.usb->product.toUtf8()), printablePath(entry.usb->serialNumber.toUtf8()));
    }
    return QStringLiteral("%1\t%2\t%3%4\n").arg(entry.name, printablePath(entry.device), state, usb);
}

ExitCode PortsCommand::run()
{
    const PortInventory::Listing listing = PortInventory::listPorts();
    // A problem with the listing does not end the command: the ports found are still printed, and
    // the exit status depends on the output alone.
    if (!listing.problem.isEmpty())
        printError(listing.problem);
    QJsonArray ports;
    QString table;
    for (const PortEntry &entry : listing.ports) {
        ports.append(portJson(entry));
        table += portLine(entry);
    }
    const bool printed =
        request_.json ? Output::printResult(Result().add(QStringLiteral("ports"), ports)) : Output::printText(table);
    return printed ? Ok : IoError;
}

} // namespace km40ctl
