/*
 * Turns port names into Windows device paths and back, by text alone: no system call is made, and
 * the caller supplies the list of known ports.
 */
#include "seriallink/WindowsPortNames.h"

#include <QRegularExpression>

namespace seriallink {

namespace {

const QString DevicePrefix = QStringLiteral("\\\\.\\");

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name) {
        // The bound 0x20 shuts out the space along with the control characters.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char('\\') || c == QLatin1Char('/')
            || c == QLatin1Char(':'))
            return false;
    }
    return true;
}

} // namespace

std::optional<int> windowsComNumber(const QString &portName)
{
    // Anchored at the very end, so that "COM3\n" is no COM3.
    static const QRegularExpression comPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("COM([1-9][0-9]{0,2})")),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comPattern.match(portName);
    return match.hasMatch() ? std::optional<int>(match.captured(1).toInt()) : std::nullopt;
}

std::optional<QByteArray> windowsPortDevice(const QString &portName, const QStringList &serialPorts)
{
    // The path is rebuilt from the number, so "com3" gives "\\.\COM3". Such a name need not be in
    // the list.
    if (const std::optional<int> number = windowsComNumber(portName))
        return QByteArray("\\\\.\\COM") + QByteArray::number(*number);
    // The plain-name test also guards the conversion below: with ASCII alone, toLatin1 loses no
    // character.
    if (!isPlainName(portName) || !serialPorts.contains(portName, Qt::CaseInsensitive))
        return std::nullopt;
    return (DevicePrefix + portName).toLatin1();
}

std::optional<QString> portNameOfWindowsDevice(const QString &devicePath)
{
    if (!devicePath.startsWith(DevicePrefix))
        return std::nullopt;
    return devicePath.mid(DevicePrefix.size());
}

} // namespace seriallink
