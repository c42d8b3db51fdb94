/*
 * Writes an index entry as its text line and reads one back, and derives the index's path from the
 * recording's. entryLine puts the line end on, while parseLine wants it already cut off.
 */
#include "capture/RecordingIndex.h"

#include <limits>

namespace capture::recordingindex {

namespace {

// A number of 1 to MaxDigits decimal digits within a qint64, nothing else.
std::optional<qint64> digits(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > MaxDigits)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        // Tested before multiplying, since 19 digits can still pass the limit: after
        // 922337203685477580 a 7 is taken and an 8 refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

QString pathFor(const QString &recordingPath)
{
    return recordingPath + QStringLiteral(".idx");
}

QByteArray entryLine(const RecordingIndexEntry &entry)
{
    const char kind = entry.kind == RecordingIndexEntry::Kind::CaptureBegins ? 'C' : 'R';
    return kind + (' ' + QByteArray::number(entry.offset) + ' ' + QByteArray::number(entry.ms) + '\n');
}

std::optional<RecordingIndexEntry> parseLine(QByteArrayView line)
{
    // The shortest entry is "R 0 0", five characters; testing the size first keeps line[0] and
    // line[1] in range.
    if (line.size() < 5 || (line[0] != 'C' && line[0] != 'R') || line[1] != ' ')
        return std::nullopt;
    const QByteArrayView numbers = line.sliced(2);
    const qsizetype blank = numbers.indexOf(' ');
    if (blank < 0)
        return std::nullopt;
    const std::optional<qint64> offset = digits(numbers.first(blank));
    // A second blank ends up in this part, where digits refuses it.
    const std::optional<qint64> ms = digits(numbers.sliced(blank + 1));
    if (!offset || !ms)
        return std::nullopt;
    const auto kind = line[0] == 'C' ? RecordingIndexEntry::Kind::CaptureBegins : RecordingIndexEntry::Kind::ReadEnds;
    return RecordingIndexEntry{kind, *offset, *ms};
}

} // namespace capture::recordingindex
