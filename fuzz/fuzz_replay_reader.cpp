// The replay's reader fed a recording in blocks: RecordingScan must find the
// same part to play as cutting the whole recording at once, and FramePieces
// must give that part back whole, over two passes, cut exactly where frames
// start, in pieces no longer than a block and a marker's length.
//
// Input: a control byte, then the recording. Control byte:
//   bits 0..5  block size - 1 (1..64 bytes a block)
//   bit 6      blocks that are all zero go to the scan as a hole (feedZeros)
//   bit 7      the block size doubles from one block to the next (up to 4096)

#include "sim/FramePieces.h"
#include "sim/RecordingScan.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qsizetype StatusLength = 3;
constexpr qsizetype LongestBlock = 4096;
constexpr qsizetype HeldBack = 31; // status bytes and a marker less one byte

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "replay reader invariant broken: %s\n", what);
    std::abort();
}

QByteArray syncMarker()
{
    QByteArray marker;
    for (char byte = 0x03; byte <= 0x1F; ++byte)
        marker += byte;
    return marker;
}

// The reference: the part to play, cut from the whole recording at once.
QByteArray playedPart(const QByteArray &recording, const QByteArray &marker)
{
    const qsizetype first = recording.indexOf(marker, StatusLength);
    const qsizetype last = recording.lastIndexOf(marker);
    if (first < 0 || last <= first)
        return recording;
    return recording.mid(first - StatusLength, last - first);
}

std::vector<qsizetype> frameStarts(const QByteArray &played, const QByteArray &marker)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype at = played.indexOf(marker, StatusLength + 1); at >= 0; at = played.indexOf(marker, at + 1))
        starts.push_back(at - StatusLength);
    return starts;
}

// The block sizes the control byte asks for, over `size` bytes.
std::vector<qsizetype> blocksOf(qsizetype size, std::uint8_t control)
{
    std::vector<qsizetype> blocks;
    qsizetype block = (control & 0x3F) + 1;
    for (qsizetype at = 0; at < size; at += blocks.back()) {
        blocks.push_back(std::min(block, size - at));
        if (control & 0x80)
            block = std::min(block * 2, LongestBlock);
    }
    return blocks;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const QByteArray recording(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QByteArray marker = syncMarker();
    const QByteArray played = playedPart(recording, marker);

    sim::RecordingScan scan;
    qsizetype at = 0;
    for (const qsizetype block : blocksOf(recording.size(), control)) {
        const QByteArrayView bytes = QByteArrayView(recording).sliced(at, block);
        const bool allZero = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
        if ((control & 0x40) && allZero)
            scan.feedZeros(block);
        else
            scan.feed(bytes);
        at += block;
    }
    if (scan.size() != recording.size())
        fail("the scan counted another size");
    if (scan.hasMarker() != recording.contains(marker))
        fail("the scan saw a marker where there is none, or missed one");
    if (scan.playBegin() < 0 || scan.playEnd() < scan.playBegin() || scan.playEnd() > scan.size())
        fail("the part to play lies outside the recording");
    if (recording.mid(scan.playBegin(), scan.playEnd() - scan.playBegin()) != played)
        fail("the scan cut another part than the whole recording gives");

    const std::vector<qsizetype> starts = frameStarts(played, marker);
    sim::FramePieces pieces;
    for (int pass = 0; pass < 2; ++pass) {
        QByteArray joined;
        std::vector<qsizetype> flagged;
        qsizetype longest = 0;
        const auto take = [&] {
            while (pieces.hasPiece()) {
                const sim::StreamPiece piece = pieces.takePiece();
                if (piece.bytes.isEmpty())
                    fail("an empty piece");
                if (piece.bytes.size() > longest + HeldBack)
                    fail("a piece longer than its block and the bytes held back");
                if (piece.startsFrame)
                    flagged.push_back(joined.size());
                joined += piece.bytes;
            }
        };
        qsizetype from = 0;
        for (const qsizetype block : blocksOf(played.size(), control)) {
            longest = std::max(longest, block);
            pieces.feed(QByteArrayView(played).sliced(from, block));
            from += block;
            take();
        }
        pieces.endPass();
        take();
        if (joined != played)
            fail("the pieces do not give back the part to play");
        if (flagged != (played.isEmpty() ? std::vector<qsizetype>{} : starts))
            fail("frame starts flagged elsewhere than before the markers");
    }
    return 0;
}
