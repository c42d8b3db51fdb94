/*
 * Turns what is known after a failed step into a Failure: a stable code, a text for people and
 * fields for the details. The functions on a port read the state that the port object keeps from
 * its last open or reply, so they must be called before the port is used again. The local helpers
 * word commands, bytes and refusals.
 */
#include "km40ctl/CommandFailures.h"

#include "km40ctl/PortsCommand.h"
#include "km40ctl/SettingsFields.h"

#include <QJsonObject>

namespace km40ctl {

using protocol::CommandCode;

namespace {

// Names the command with its code as two upper-case hex digits: a code of 10 reads 0Ah.
QString commandName(CommandCode command)
{
    const auto named = [command](const char *name) {
        const QString code = QStringLiteral("%1").arg(int(command), 2, 16, QLatin1Char('0')).toUpper();
        return QStringLiteral("the %1 command (%2h)").arg(QLatin1String(name), code);
    };
    switch (command) {
    case CommandCode::Identify:
        return named("identify");
    case CommandCode::AdcRead:
        return named("ADC read");
    case CommandCode::ReadSettings:
        return named("read settings");
    case CommandCode::WriteSettings:
        return named("write settings");
    case CommandCode::HardwareTest:
        return named("hardware test");
    case CommandCode::JumperTest:
        return named("jumper test");
    case CommandCode::AnalyzerMode:
        return named("analyzer mode");
    }
    // Reached by a value with no case above; without a default, a compiler can warn when a new
    // command is left out of the switch.
    return named("unknown");
}

QString byteText(std::uint8_t byte)
{
    const QString hex = QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper() + u'h';
    // Printable bytes are shown as a character too: 41h gives 'A' (41h). The space, 20h, lies
    // below the range and 7Fh just above it, so both read as hex alone.
    if (byte >= 0x21 && byte < 0x7F)
        return QStringLiteral("'%1' (%2)").arg(QLatin1Char(char(byte))).arg(hex);
    return hex;
}

QString refusalCode(seriallink::OpenRefusal refusal)
{
    switch (refusal) {
    // None is no refusal, but the switch covers it; it shares the code of a missing port.
    case seriallink::OpenRefusal::None:
    case seriallink::OpenRefusal::Missing:
        return QStringLiteral("port-missing");
    case seriallink::OpenRefusal::NotATerminal:
        return QStringLiteral("not-a-terminal");
    case seriallink::OpenRefusal::Console:
        return QStringLiteral("console");
    case seriallink::OpenRefusal::Busy:
        return QStringLiteral("port-busy");
    case seriallink::OpenRefusal::PermissionDenied:
        return QStringLiteral("port-refused");
    }
    return QStringLiteral("port-missing");
}

} // namespace

Failure unconfirmed(const QString &port, CommandCode command, const seriallink::CommandPort &line)
{
    Result details;
    details.add(QStringLiteral("port"), port);
    const QString what = commandName(command);
    // The order matters: a lost line is told before silence, and replyBuffer()[0] is read only
    // once at least one byte is known to have come.
    if (line.lineLost())
        return {QStringLiteral("line-lost"), QStringLiteral("%1: the line was lost during %2").arg(port, what),
                details};
    if (line.replyDelivered() <= 0)
        return {QStringLiteral("no-reply"),
                QStringLiteral("%1: no reply to %2: the receiver is silent").arg(port, what), details};
    const auto first = std::uint8_t(line.replyBuffer()[0]);
    if (first == 'N')
        return {QStringLiteral("refused"),
                QStringLiteral("%1: the receiver refused %2: it answered 'N'").arg(port, what), details};
    details.add(QStringLiteral("replyByte"), int(first));
    return {QStringLiteral("unexpected-reply"),
            QStringLiteral("%1: the receiver answered %2 with %3 where 'M' belongs").arg(port, what, byteText(first)),
            details};
}

Failure unknownModel(const QString &port, protocol::ReceiverType type)
{
    Result details = identityResult(port, type);
    return {QStringLiteral("unknown-model"),
            QStringLiteral("%1: unknown model: the receiver reports type code %2; known are 8 (KM40A), 10 (KM40B) "
                           "and 20 (KM40C)")
                .arg(port)
                .arg(type.code()),
            details};
}

Failure portRefused(const QString &port, const seriallink::SerialPort &line)
{
    const seriallink::PortStatus &status = line.lastStatus();
    Result details;
    details.add(QStringLiteral("port"), port);
    // The holder is optional; without one the details carry the port alone.
    if (status.holder) {
        details.add(QStringLiteral("holder"),
                    QJsonObject{{QStringLiteral("pid"), qint64(status.holder->pid)},
                                {QStringLiteral("program"), status.holder->program}});
    }
    return {refusalCode(status.refusal), openRefusalText(port, line), details};
}

Failure outputFailed(const QString &errorText)
{
    return {QStringLiteral("output-file"), errorText, {}};
}

} // namespace km40ctl
