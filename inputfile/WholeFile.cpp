/*
 * Reads a small file whole into memory and words the refusal when that cannot be done. The limit
 * is checked twice, at the open and again while reading, because the file can grow in between. The
 * read loop stops only when a read gives nothing more, so the result holds what was there at the
 * end.
 */
#include "inputfile/WholeFile.h"

#include <algorithm>

namespace inputfile {

QString kindText(InputFile::Kind kind)
{
    using Kind = InputFile::Kind;
    switch (kind) {
    case Kind::Directory:
        return QStringLiteral("a directory");
    case Kind::Fifo:
        return QStringLiteral("a FIFO");
    case Kind::CharacterDevice:
        return QStringLiteral("a character device");
    case Kind::BlockDevice:
        return QStringLiteral("a block device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    case Kind::RegularFile:
    case Kind::Other:
        break;
    }
    return QStringLiteral("not a regular file");
}

std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes, QString &error)
{
    InputFile file;
    if (!file.open(path)) {
        // Without an error number the refusal rests on the kind of file, so kindText() supplies
        // the words.
        error = file.error() != 0 ? file.errorString()
                                  : QStringLiteral("%1, not a regular file").arg(kindText(file.kind()));
        return std::nullopt;
    }
    if (file.size() > maxBytes) {
        error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    // Read to the end, not to the size seen at the open: the file may have
    // grown meanwhile, never beyond the limit.
    QByteArray bytes(qsizetype(std::min(file.size(), maxBytes)) + 1, '\0');
    // A 10-byte file gets an 11-byte buffer: 10 bytes come, the next read has one byte of room and
    // returns 0, and nothing had to grow.
    qint64 got = 0;
    for (;;) {
        // A full buffer of maxBytes + 1 bytes proves the file too large; a smaller one doubles, up
        // to that size.
        if (got == bytes.size()) {
            if (got > maxBytes) {
                error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
                return std::nullopt;
            }
            bytes.resize(std::min<qint64>(got * 2, maxBytes + 1));
        }
        const qint64 n = file.readAt(got, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            error = file.errorString();
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
}

} // namespace inputfile
