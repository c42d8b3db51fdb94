/*
 * Scans a recording once to find the range to loop, then plays that range block by block. Each
 * block read goes into the frame cutter, and next() hands out its pieces one by one, reading again
 * only when none is ready. At the end of the range the cutter is flushed and reading starts over.
 */
#include "sim/ReplayFile.h"

#include "sim/RecordingScan.h"

#include "inputfile/FilePass.h"
#include "inputfile/WholeFile.h"

#include <QByteArray>

#include <algorithm>

namespace sim {

std::unique_ptr<ReplayFile> ReplayFile::open(const QString &path, QString &error)
{
    const auto refuse = [&](const QString &why) {
        error = QStringLiteral("--replay: %1: %2").arg(path, why);
        return nullptr;
    };
    auto file = std::make_unique<inputfile::InputFile>();
    if (!file->open(path)) {
        if (file->error() != 0)
            return refuse(file->errorString());
        return refuse(QStringLiteral("%1, not a regular file").arg(inputfile::kindText(file->kind())));
    }

    RecordingScan scan;
    inputfile::FilePass pass(*file, 0, ScanBlockSize);
    // Holes in a sparse file read as zeros: passed over, not read.
    for (inputfile::FilePass::Piece piece; pass.next(piece);) {
        // The hole comes before the piece's bytes; fed in this order, the marker positions are
        // offsets in the file.
        scan.feedZeros(piece.holeBytes);
        scan.feed(piece.bytes);
    }
    if (pass.failed())
        return refuse(file->errorString());
    if (scan.size() == 0)
        return refuse(QStringLiteral("the file is empty"));
    if (!scan.hasMarker())
        return refuse(QStringLiteral("no sync marker in it: not a recording of the analyzer stream"));
    return std::unique_ptr<ReplayFile>(new ReplayFile(std::move(file), scan.playBegin(), scan.playEnd()));
}

ReplayFile::ReplayFile(std::unique_ptr<inputfile::InputFile> file, qint64 begin, qint64 end)
    : file_(std::move(file))
    , begin_(begin)
    , end_(end)
    , position_(begin)
{}

ReplayFile::~ReplayFile() = default;

StreamPiece ReplayFile::next()
{
    // Ends after the rest of this pass and, at most, one more.
    for (bool passCameEmpty = false; !passCameEmpty;) {
        if (pieces_.hasPiece()) {
            passGaveBytes_ = true;
            return pieces_.takePiece();
        }
        if (!readBlock()) {
            // The cutter may still hold the pass's last bytes. They go out before the position is
            // set back, and the following call finds the pass over again.
            pieces_.endPass();
            if (pieces_.hasPiece())
                continue;
            // The flag outlives a call, as a pass spans many: a pass that gave pieces is followed
            // by another try, one that gave none ends the loop.
            passCameEmpty = !passGaveBytes_;
            passGaveBytes_ = false;
            position_ = begin_;
        }
    }
    return {};
}

bool ReplayFile::readBlock()
{
    if (position_ >= end_)
        return false;
    // The last block is cut at the range's end, so bytes after it are never played.
    QByteArray block(qsizetype(std::min<qint64>(BlockSize, end_ - position_)), Qt::Uninitialized);
    const qint64 n = file_->readAt(position_, block.data(), block.size());
    if (n <= 0)
        return false; // cut short or unreadable since the scan: the pass ends here
    position_ += n;
    pieces_.feed(QByteArrayView(block.constData(), n));
    return true;
}

} // namespace sim
