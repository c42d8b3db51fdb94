/*
 * Walks a file by asking where stored data next begins, counting the gap as a hole, and reading
 * one block there into a buffer that the piece only views.
 */
#include "inputfile/FilePass.h"

namespace inputfile {

FilePass::FilePass(InputFile &file, qint64 from, qsizetype blockSize)
    : file_(file)
    , position_(from)
    , block_(blockSize, Qt::Uninitialized)
{}

bool FilePass::next(Piece &piece)
{
    piece = {};
    if (ended_)
        return false;
    const qint64 data = file_.dataFrom(position_);
    piece.holeBytes = data - position_;
    const qint64 count = file_.readAt(data, block_.data(), block_.size());
    if (count < 0) {
        failed_ = ended_ = true;
        return false;
    }
    position_ = data + count;
    // A hole at the end still goes out once; ended_ stops the call after it.
    if (count == 0) {
        ended_ = true;
        return piece.holeBytes > 0;
    }
    piece.bytes = QByteArrayView(block_.constData(), qsizetype(count));
    return true;
}

} // namespace inputfile
