#include "sim/FramePieces.h"

#include "capture/SyncMarkerSearch.h"
#include "sim/AnalyzerStream.h"

namespace sim {

namespace {

// A byte further back than this from the end of what came in can be told to
// start a frame or not: its marker would be whole by then.
constexpr qsizetype Undecided = AnalyzerStream::StatusLength + AnalyzerStream::SyncMarkerLength - 1;

} // namespace

void FramePieces::feed(QByteArrayView block)
{
    if (block.isEmpty())
        return;
    held_.append(block);
    cut(false);
}

void FramePieces::endPass()
{
    cut(true);
    heldStartsFrame_ = true;
}

void FramePieces::reset()
{
    held_.clear();
    heldStartsFrame_ = true;
    ready_.clear();
}

StreamPiece FramePieces::takePiece()
{
    StreamPiece piece = std::move(ready_.front());
    ready_.pop_front();
    return piece;
}

void FramePieces::cut(bool passEnds)
{
    // A marker before the status bytes' room (at the very start of a pass)
    // starts no frame of its own.
    qsizetype searchFrom = AnalyzerStream::StatusLength;
    for (;;) {
        const qsizetype marker = capture::indexOfSyncMarker(held_, searchFrom);
        if (marker < 0)
            break;
        const qsizetype frameStart = marker - AnalyzerStream::StatusLength;
        if (frameStart > 0) {
            ready_.push_back({held_.left(frameStart), heldStartsFrame_});
            held_.remove(0, frameStart);
        }
        heldStartsFrame_ = true;
        searchFrom = AnalyzerStream::StatusLength + 1;
    }
    const qsizetype decided = passEnds ? held_.size() : held_.size() - Undecided;
    if (decided <= 0)
        return;
    ready_.push_back({held_.left(decided), heldStartsFrame_});
    held_.remove(0, decided);
    heldStartsFrame_ = false;
}

} // namespace sim
