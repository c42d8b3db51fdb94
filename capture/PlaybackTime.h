#pragma once

#include <QString>

#include <optional>

namespace capture::playbacktime {

// A time into a recording as the user reads and types it: "m:ss", or
// "h:mm:ss" from an hour on.
QString format(qint64 ms);

// The time the user typed, in ms: "s", "m:ss" or "h:mm:ss" (minutes and
// seconds after a colon below 60; spaces around are ignored). Nothing when
// the text is no such time.
std::optional<qint64> parse(const QString &text);

} // namespace capture::playbacktime
