#include "seriallink/PortDescription.h"

#include "seriallink/PortNames.h"
#include "seriallink/UsbIdentity.h"

#include <QFile>
#include <QStringList>

#include <climits>
#include <cstdlib>

namespace seriallink {

namespace {

QByteArray canonicalPath(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : path;
}

// "0483 (STMicroelectronics)", or the id alone when the device gives no text.
QString idWithText(const QString &id, const QString &text)
{
    return text.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(id, text);
}

} // namespace

QString portDescription(const QString &portName)
{
    const std::optional<QString> device = resolvePortName(portName);
    if (!device)
        return QString();
    const QByteArray opened = canonicalPath(QFile::encodeName(*device));
    QStringList lines{QStringLiteral("Устройство: ") + *device};
    if (opened != QFile::encodeName(*device))
        lines.last() += QStringLiteral(" → ") + QFile::decodeName(opened);
    if (const std::optional<UsbIdentity> usb = usbIdentityOf(opened)) {
        lines << QStringLiteral("Производитель: ") + idWithText(usb->vendorId, usb->manufacturer)
              << QStringLiteral("Изделие: ") + idWithText(usb->productId, usb->product);
        if (!usb->serialNumber.isEmpty())
            lines << QStringLiteral("Серийный номер: ") + usb->serialNumber;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace seriallink
