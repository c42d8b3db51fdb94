#pragma once

#include "inputfile/InputFile.h"
#include "sim/FramePieces.h"

#include <QString>

#include <memory>

namespace sim {

// A recording played in a loop from disk, a block at a time: the part that
// RecordingScan finds, cut into pieces at its frames. Only a regular file
// that holds a sync marker is taken; it is never read into memory whole.
class ReplayFile {
public:
    // Bytes read from the file at a time while it plays, and while it is
    // scanned once on opening.
    static constexpr qsizetype BlockSize = 16 * 1024;
    static constexpr qsizetype ScanBlockSize = 64 * 1024;

    // Opens `path` (only a regular file, never waited on: InputFile) and
    // scans it once, passing its holes over. On failure returns null and sets `error`
    // to one line naming the file and the reason.
    static std::unique_ptr<ReplayFile> open(const QString &path, QString &error);
    ~ReplayFile();
    ReplayFile(const ReplayFile &) = delete;
    ReplayFile &operator=(const ReplayFile &) = delete;

    // The next piece of the loop; an empty piece once the file gives nothing
    // for a whole pass (cut short or unreadable since it was opened).
    StreamPiece next();

    qint64 playBegin() const { return begin_; }
    qint64 playEnd() const { return end_; }

private:
    ReplayFile(std::unique_ptr<inputfile::InputFile> file, qint64 begin, qint64 end);
    // Reads the next block of the pass into the pieces; false at the pass's end.
    bool readBlock();

    std::unique_ptr<inputfile::InputFile> file_;
    qint64 begin_;
    qint64 end_;
    qint64 position_;
    FramePieces pieces_;
    bool passGaveBytes_ = false;
};

} // namespace sim
