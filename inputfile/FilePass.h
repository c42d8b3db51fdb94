#pragma once

#include "inputfile/InputFile.h"

#include <QByteArray>
#include <QByteArrayView>

namespace inputfile {

// One pass over a file, from an offset to its end, a block at a time, that
// passes over the file's holes without reading them: each piece is the hole
// in front of it (a count of zero bytes) and the bytes stored after it. A
// sparse file of many gigabytes passes as fast as the bytes it stores.
class FilePass {
public:
    static constexpr qsizetype DefaultBlockSize = 64 * 1024;

    struct Piece {
        qint64 holeBytes = 0;
        // Valid until the next call of next().
        QByteArrayView bytes;
    };

    explicit FilePass(InputFile &file, qint64 from = 0, qsizetype blockSize = DefaultBlockSize);

    // The next piece: false at the file's end, or on a failed read
    // (failed(); the file's error() says which). The last piece may be a
    // hole up to the end, with no bytes.
    bool next(Piece &piece);
    // How far the pass has come, holes included.
    qint64 position() const { return position_; }
    bool failed() const { return failed_; }

private:
    InputFile &file_;
    qint64 position_;
    QByteArray block_;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace inputfile
