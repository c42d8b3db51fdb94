/*
 * Turns line events into single text lines and hands them to a Qt logging category that starts at
 * info level, so the debug output stays off until a logging rule enables it.
 */
#include "seriallink/WireLog.h"

#include <QTime>

namespace seriallink {

Q_LOGGING_CATEGORY(wireLog, "km40.wire", QtInfoMsg)

namespace {

QLatin1StringView directionName(WireEvent event)
{
    switch (event) {
    case WireEvent::Sent:
        return QLatin1StringView("TX");
    case WireEvent::Received:
        return QLatin1StringView("RX");
    case WireEvent::Purged:
        return QLatin1StringView("PURGE");
    }
    return QLatin1StringView("?");
}

QString printable(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative; the cast keeps the range
        // test on 0..255.
        const auto code = static_cast<unsigned char>(byte);
        text.append(code >= 0x20 && code < 0x7F ? QChar(code) : QChar(u'.'));
    }
    return text;
}

} // namespace

QString wireLine(WireEvent event, QByteArrayView bytes)
{
    QString line = directionName(event);
    if (event == WireEvent::Purged)
        return line;
    if (bytes.isEmpty())
        return line + QStringLiteral(" (nothing)");
    line += u' ';
    line += QString::fromLatin1(bytes.toByteArray().toHex(' ').toUpper());
    line += QStringLiteral(" | ");
    line += printable(bytes);
    return line;
}

void logWire(WireEvent event, QByteArrayView bytes)
{
    // Checked first so that a disabled log costs no time stamp or hex formatting on each event.
    if (!wireLog().isDebugEnabled())
        return;
    const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    qCDebug(wireLog).noquote() << stamp << wireLine(event, bytes);
}

} // namespace seriallink
