/*
 * Turns a trace into CSV text and back, and adds columns to an existing table. Reading reduces
 * whichever column it finds to sample bytes, so callers get the same SampleArray from a byte,
 * value or level table. Levels go through the one FileLevels scale in both directions. The reader
 * accepts a complete trace or nothing.
 */
#include "capture/TraceCsv.h"

#include "capture/LevelScale.h"
#include "capture/SampleTable.h"

#include <QList>

namespace capture {

namespace {

// The largest size sampleValue() can give: 7Fh counts as -127 and 80h as 127.
constexpr int MaxValue = 127;
constexpr LevelScale FileLevels = LevelScale::fileScale();

QList<QByteArray> cellsOf(const QByteArray &line)
{
    QList<QByteArray> cells = line.split(',');
    for (QByteArray &cell : cells)
        cell = cell.trimmed();
    return cells;
}

std::optional<int> numberIn(const QList<QByteArray> &cells, qsizetype column)
{
    // A column the header lacks (-1), a row that is too short and a cell that is no whole number
    // all come out empty, so callers need a single check.
    if (column < 0 || column >= cells.size())
        return std::nullopt;
    bool ok = false;
    const int number = cells[column].toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

QByteArray numberText(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

} // namespace

QByteArray traceCsv(const SampleArray &samples)
{
    QByteArray csv("index,kHz,byte,value,level\n");
    for (int k = 1; k <= TraceLength; ++k) {
        const std::uint8_t sample = samples[std::size_t(k)];
        csv += QByteArray::number(k) + ',' + SampleTable::kilohertzText(k) + ',' + QByteArray::number(sample) + ','
            + QByteArray::number(sampleValue(sample)) + ',' + QByteArray::number(FileLevels.level(sample)) + '\n';
    }
    return csv;
}

std::uint8_t sampleForValue(int value)
{
    // Undoes sampleValue() for -127 to 127: -5 gives 5, 5 gives 250. Zero takes the first branch
    // and gives 00h, not FFh.
    return std::uint8_t(value <= 0 ? -value : 255 - value);
}

std::optional<SampleArray> readTraceCsv(const QByteArray &csv)
{
    QList<QByteArray> lines = csv.split('\n');
    while (!lines.isEmpty() && lines.first().trimmed().isEmpty())
        lines.removeFirst();
    if (lines.isEmpty())
        return std::nullopt;
    QList<QByteArray> header = cellsOf(lines.takeFirst());
    // Names are compared in lower case and already trimmed, so "Index " is found as well.
    for (QByteArray &name : header)
        name = name.toLower();
    const qsizetype indexColumn = header.indexOf("index");
    const qsizetype byteColumn = header.indexOf("byte");
    const qsizetype valueColumn = header.indexOf("value");
    const qsizetype levelColumn = header.indexOf("level");
    const qsizetype frameColumn = header.indexOf("frame");
    if (indexColumn < 0 || (byteColumn < 0 && valueColumn < 0 && levelColumn < 0))
        return std::nullopt;

    SampleArray samples{};
    std::array<bool, TraceLength + 1> seen{};
    int seenCount = 0;
    std::optional<int> firstFrame;
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.trimmed().isEmpty())
            continue;
        const QList<QByteArray> cells = cellsOf(line);
        if (frameColumn >= 0) {
            const std::optional<int> frame = numberIn(cells, frameColumn);
            if (!frame)
                return std::nullopt;
            if (!firstFrame)
                firstFrame = frame;
            // Rows of other frames are passed over before their index and sample are looked at,
            // but their frame cell must still be a number. Rows of the first frame count even when
            // they come after another frame's.
            if (*frame != *firstFrame)
                continue;
        }
        const std::optional<int> index = numberIn(cells, indexColumn);
        if (!index)
            return std::nullopt;
        std::optional<int> sample;
        // The byte is preferred because it is exact: value 0 stands for both 00h and FFh.
        if (byteColumn >= 0) {
            sample = numberIn(cells, byteColumn);
            if (!sample || *sample < 0 || *sample > 255)
                return std::nullopt;
        } else {
            std::optional<int> value = numberIn(cells, valueColumn >= 0 ? valueColumn : levelColumn);
            // A level is turned into a value first, so that both columns share the range check and
            // the conversion below.
            if (value && valueColumn < 0)
                value = FileLevels.valueOfLevel(*value);
            if (!value || *value < -MaxValue || *value > MaxValue)
                return std::nullopt;
            sample = sampleForValue(*value);
        }
        // Checked after the sample, so a malformed sample makes the table invalid even in a row
        // whose index is out of range.
        if (*index < 1 || *index > TraceLength)
            continue;
        // Since repeats are refused here, a count of 510 at the end proves that no index is
        // missing.
        if (seen[std::size_t(*index)])
            return std::nullopt;
        seen[std::size_t(*index)] = true;
        ++seenCount;
        samples[std::size_t(*index)] = std::uint8_t(*sample);
    }
    if (seenCount != TraceLength)
        return std::nullopt;
    return samples;
}

QByteArray appendTraceColumns(const QByteArray &csv, const std::vector<TraceColumn> &columns)
{
    if (columns.empty())
        return csv;
    QList<QByteArray> lines = csv.split('\n');
    const bool endsWithNewline = csv.endsWith('\n');
    // The text after the last line end is an empty piece, not a row; it is taken off so that it
    // gets no cells, and the line end is put back after joining.
    if (endsWithNewline)
        lines.removeLast();
    // Row 0 is the header and row k takes values[k - 1], by position alone: the index cells are
    // not read, and a blank line would count as a row.
    for (qsizetype row = 0; row < lines.size() && row <= TraceLength; ++row) {
        QByteArray &line = lines[row];
        // With CRLF line ends the '\r' must come off first, or the new cells would land behind it.
        const bool carriageReturn = line.endsWith('\r');
        if (carriageReturn)
            line.chop(1);
        for (const TraceColumn &column : columns)
            line += ','
                + (row == 0
                       ? column.name
                       : numberText(FileLevels.levelOfValue(column.values[std::size_t(row - 1)]), column.decimals));
        if (carriageReturn)
            line += '\r';
    }
    QByteArray joined = lines.join('\n');
    if (endsWithNewline)
        joined += '\n';
    return joined;
}

} // namespace capture
