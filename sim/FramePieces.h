#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <deque>

namespace sim {

// A stretch of a replayed stream, no longer than the block it came in plus a
// marker's length. `startsFrame`: its first byte is the first status byte of
// a frame (or the start of a pass over the recording), where a stream may
// begin or resume.
struct StreamPiece {
    QByteArray bytes;
    bool startsFrame = false;
};

// Cuts the played part of a recording, fed block after block, into pieces
// that each start at a frame or continue the previous one. A frame starts at
// the status bytes before each sync marker and at the start of every pass.
// It holds back no more than the status bytes and a marker's length until it
// can tell whether they begin a frame.
class FramePieces {
public:
    // The next bytes of the pass.
    void feed(QByteArrayView block);
    // The pass is over: what is held back goes out, and the next byte fed
    // starts a frame.
    void endPass();
    // Drops what is held and ready; the next byte fed starts a pass.
    void reset();

    bool hasPiece() const { return !ready_.empty(); }
    StreamPiece takePiece();

private:
    void cut(bool passEnds);

    QByteArray held_;
    bool heldStartsFrame_ = true;
    std::deque<StreamPiece> ready_;
};

} // namespace sim
