/*
 * Builds the text about one port name: the name is resolved to a device path, the device behind
 * that path is looked up, and USB lines are added when an identity is found.
 */
#include "seriallink/PortDescription.h"

#include "seriallink/PortNames.h"
#include "seriallink/UsbIdentity.h"

#include <QFile>
#include <QStringList>

namespace seriallink {

namespace {

// "0483 (STMicroelectronics)", or the id alone when the device gives no text.
QString idWithText(const QString &id, const QString &text)
{
    // Both values go in with one arg() call, so a percent sequence in either is not taken for a
    // place marker.
    return text.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(id, text);
}

} // namespace

QString portDescription(const QString &portName)
{
    const std::optional<QString> device = resolvePortName(portName);
    if (!device)
        return QString();
    const QByteArray opened = deviceBehind(QFile::encodeName(*device));
    QStringList lines{QStringLiteral("Устройство: ") + *device};
    // The arrow part is added only when the two paths differ, so a plain device is not shown
    // twice.
    if (opened != QFile::encodeName(*device))
        lines.last() += QStringLiteral(" → ") + QFile::decodeName(opened);
    if (const std::optional<UsbIdentity> usb = usbIdentityOfPort(QFile::encodeName(*device))) {
        lines << QStringLiteral("Производитель: ") + idWithText(usb->vendorId, usb->manufacturer)
              << QStringLiteral("Изделие: ") + idWithText(usb->productId, usb->product);
        if (!usb->serialNumber.isEmpty())
            lines << QStringLiteral("Серийный номер: ") + usb->serialNumber;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace seriallink
