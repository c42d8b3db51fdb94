#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace capture {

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
// A read delivers one port read's bytes, at least one and at most
// seriallink::RxBufferSize; a capture begins where the last read ended.
struct RecordingIndexEntry {
    enum class Kind { CaptureBegins, ReadEnds };
    Kind kind = Kind::ReadEnds;
    qint64 offset = 0;
    qint64 ms = 0;

    friend bool operator==(const RecordingIndexEntry &, const RecordingIndexEntry &) = default;
};

} // namespace capture

namespace capture::recordingindex {

inline constexpr char Header[] = "km40-stream-index 1\n";
// No entry's line is longer (its line end included): two numbers of at most
// MaxDigits digits, each within a qint64.
inline constexpr int MaxDigits = 19;
inline constexpr qsizetype LongestLine = 2 + MaxDigits + 1 + MaxDigits + 1;

QString pathFor(const QString &recordingPath);
QByteArray entryLine(const RecordingIndexEntry &entry);
// The entry of one line, without its line end; nothing when the line is no
// entry: another kind, a sign, a blank too many, a number of more than
// MaxDigits digits or beyond a qint64.
std::optional<RecordingIndexEntry> parseLine(QByteArrayView line);

} // namespace capture::recordingindex
