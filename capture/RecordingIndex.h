#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace spectrum {

// The index beside a recording of the stream (NAME.idx next to NAME): where
// each capture began and each read ended, with the time since the recording
// started, so that a recording plays back read for read at its own pace and
// can be seeked by time. Plain text, one entry a line:
//
//   km40-stream-index 1
//   C <offset> <ms>      a capture began (its purge) at byte <offset>
//   R <offset> <ms>      a read delivered the bytes up to <offset>
//
// Offsets count bytes of the recording and never decrease, nor do the times.
struct RecordingIndexEntry {
    enum class Kind { CaptureBegins, ReadEnds };
    Kind kind = Kind::ReadEnds;
    qint64 offset = 0;
    qint64 ms = 0;

    friend bool operator==(const RecordingIndexEntry &, const RecordingIndexEntry &) = default;
};

namespace recordingindex {

inline constexpr char Header[] = "km40-stream-index 1\n";

QString pathFor(const QString &recordingPath);
QByteArray entryLine(const RecordingIndexEntry &entry);
// The entries of an index for a recording of `recordingSize` bytes; nothing
// when the text is no index of this version, or an entry is malformed, out
// of order or points past the recording's end.
std::optional<QList<RecordingIndexEntry>> parse(const QByteArray &text, qint64 recordingSize);

} // namespace recordingindex
} // namespace spectrum
