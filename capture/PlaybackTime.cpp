/*
 * Converts between milliseconds and the colon-separated time a user reads or types. Both functions
 * drop to whole seconds, so a formatted time parses back to its value without the milliseconds.
 */
#include "capture/PlaybackTime.h"

#include <QStringList>

#include <algorithm>

namespace capture::playbacktime {

QString format(qint64 ms)
{
    // Negative times show as "0:00", and 59,999 ms as "0:59", since the division truncates.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    // Minutes are padded only behind an hour: 61,000 ms gives "1:01", 3,661,000 ms gives
    // "1:01:01".
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(minutes, hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                                          .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds) : minutesAndSeconds;
}

std::optional<qint64> parse(const QString &text)
{
    const QStringList fields = text.trimmed().split(QLatin1Char(':'));
    if (fields.size() > 3)
        return std::nullopt;
    qint64 seconds = 0;
    for (qsizetype n = 0; n < fields.size(); ++n) {
        const QString &field = fields[n];
        bool ok = false;
        const qint64 value = field.toLongLong(&ok);
        // toLongLong() alone would also accept a sign, as in "+5".
        const bool digitsOnly = !field.isEmpty() && std::all_of(field.cbegin(), field.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        // Past the first field each counts below 60.
        if (!ok || !digitsOnly || (n > 0 && value >= 60) || value > 1'000'000)
            return std::nullopt;
        // Each further field shifts the earlier ones up by 60: "1:02:03" goes 1, 62, 3723. The
        // limit of 1,000,000 per field keeps this far from overflow.
        seconds = seconds * 60 + value;
    }
    return seconds * 1000;
}

} // namespace capture::playbacktime
