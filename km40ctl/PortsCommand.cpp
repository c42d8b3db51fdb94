#include "km40ctl/PortsCommand.h"

#include "km40ctl/CtlOutput.h"

#include "seriallink/PortNames.h"

#include <QFileInfo>
#include <QJsonArray>

namespace km40ctl {

namespace {
constexpr int HighestPortNumber = 64;
} // namespace

QString refusalText(seriallink::OpenRefusal refusal)
{
    switch (refusal) {
    case seriallink::OpenRefusal::None:
        return QStringLiteral("free");
    case seriallink::OpenRefusal::Missing:
        return QStringLiteral("missing");
    case seriallink::OpenRefusal::NotATerminal:
        return QStringLiteral("not a terminal");
    case seriallink::OpenRefusal::Console:
        return QStringLiteral("kernel console");
    case seriallink::OpenRefusal::Busy:
        return QStringLiteral("busy");
    case seriallink::OpenRefusal::PermissionDenied:
        return QStringLiteral("refused");
    }
    return QString();
}

QString printable(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (c == u'\t')
            shown += QStringLiteral("\\t");
        else if (c == u'\\')
            shown += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString openRefusalText(const QString &portName, const seriallink::SerialPort &port)
{
    const QString device = QString::fromLocal8Bit(port.lastDevice());
    return QStringLiteral("%1 (%2): %3")
        .arg(printable(portName), device.isEmpty() ? QStringLiteral("no device") : printable(device),
             refusalText(port.lastRefusal()));
}

ExitCode PortsCommand::run()
{
    QJsonArray ports;
    QString table;
    for (int number = 1; number <= HighestPortNumber; ++number) {
        const QString name = QStringLiteral("COM%1").arg(number);
        const std::optional<QString> device = seriallink::resolvePortName(name);
        if (!device || !QFileInfo::exists(*device))
            continue;
        seriallink::SerialPort probe;
        probe.setPortNumber(std::uint8_t(number));
        probe.OpenPort(name);
        const QString state = refusalText(probe.lastRefusal());
        probe.ClosePort();
        ports.append(QJsonObject{
            {QStringLiteral("name"), name}, {QStringLiteral("device"), *device}, {QStringLiteral("state"), state}});
        table += QStringLiteral("%1\t%2\t%3\n").arg(name, printable(*device), state);
    }
    if (request_.json)
        return Output::printResult(Result().add(QStringLiteral("ports"), ports)) ? Ok : IoError;
    return Output::printText(table) ? Ok : IoError;
}

} // namespace km40ctl
