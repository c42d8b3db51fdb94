#pragma once

#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>

namespace seriallink {

// Every byte on the line, for a support request. Off by default; turned on by
// QT_LOGGING_RULES="km40.wire.debug=true" and written to stderr like any
// other Qt message, one line per event with a wall-clock time stamp:
//   12:04:31.207 TX 4D 30 30 0D 0A | M00..
//   12:04:31.230 RX 3C 30 31 3E | <01>
//   12:04:31.230 PURGE
Q_DECLARE_LOGGING_CATEGORY(wireLog)

enum class WireEvent { Sent, Received, Purged };

// One event as the log writes it, without the time stamp: the direction, the
// bytes in hexadecimal, space-separated, then the bytes as text (anything
// outside printable ASCII shows as '.').
QString wireLine(WireEvent event, QByteArrayView bytes = {});

// Writes one event to the log, if the category is on.
void logWire(WireEvent event, QByteArrayView bytes = {});

} // namespace seriallink
