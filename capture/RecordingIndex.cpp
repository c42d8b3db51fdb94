#include "capture/RecordingIndex.h"

namespace spectrum::recordingindex {

QString pathFor(const QString &recordingPath)
{
    return recordingPath + QStringLiteral(".idx");
}

QByteArray entryLine(const RecordingIndexEntry &entry)
{
    const char kind = entry.kind == RecordingIndexEntry::Kind::CaptureBegins ? 'C' : 'R';
    return kind + (' ' + QByteArray::number(entry.offset) + ' ' + QByteArray::number(entry.ms) + '\n');
}

std::optional<QList<RecordingIndexEntry>> parse(const QByteArray &text, qint64 recordingSize)
{
    if (!text.startsWith(Header))
        return std::nullopt;
    QList<RecordingIndexEntry> entries;
    const QList<QByteArray> lines = text.mid(qsizetype(sizeof(Header) - 1)).split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray &line = lines[n];
        // The text ends with a newline: the last split part is empty.
        if (line.isEmpty() && n == lines.size() - 1)
            break;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3 || (fields[0] != "C" && fields[0] != "R"))
            return std::nullopt;
        RecordingIndexEntry entry;
        entry.kind = fields[0] == "C" ? RecordingIndexEntry::Kind::CaptureBegins : RecordingIndexEntry::Kind::ReadEnds;
        bool offsetOk = false;
        bool msOk = false;
        entry.offset = fields[1].toLongLong(&offsetOk);
        entry.ms = fields[2].toLongLong(&msOk);
        if (!offsetOk || !msOk || entry.offset < 0 || entry.ms < 0 || entry.offset > recordingSize)
            return std::nullopt;
        if (!entries.isEmpty() && (entry.offset < entries.last().offset || entry.ms < entries.last().ms))
            return std::nullopt;
        entries << entry;
    }
    return entries;
}

} // namespace spectrum::recordingindex
