#include "capture/RecordingPlayer.h"

#include "capture/RecordingIndexReader.h"
#include "capture/RecordingOpening.h"
#include "inputfile/InputFile.h"

#include <QThread>

#include <algorithm>
#include <limits>

namespace capture {

namespace {
// The port's read time-out: a read waits no longer for its bytes.
constexpr qint64 ReadTimeoutMs = 10 + seriallink::RxBufferSize;

// The time `bytes` take on the line, in ms, for any size a file can have.
qint64 lineMs(qint64 bytes)
{
    constexpr qint64 Rate = RecordingPlayer::LineBytesPerSecond;
    return bytes / Rate * 1000 + bytes % Rate * 1000 / Rate;
}
} // namespace

std::unique_ptr<RecordingPlayer> RecordingPlayer::open(const QString &path, QString &error, QString *note)
{
    RecordingOpening opening(path);
    QString ignoredNote;
    return opening.take(error, note ? *note : ignoredNote);
}

RecordingPlayer::RecordingPlayer(std::unique_ptr<inputfile::InputFile> file, RecordingFrames frames,
                                 std::unique_ptr<RecordingIndexReader> index)
    : file_(std::move(file))
    , frames_(std::move(frames))
    , index_(std::move(index))
    , size_(frames_.size())
{
    wall_.start();
}

RecordingPlayer::~RecordingPlayer() = default;

QString RecordingPlayer::path() const
{
    return file_->path();
}

int RecordingPlayer::framesIn() const
{
    return index_ ? int(std::min<qint64>(index_->captures(), std::numeric_limits<int>::max())) : frames_.wholeFrames();
}

qint64 RecordingPlayer::msAt(qint64 offset) const
{
    if (!index_)
        return lineMs(offset);
    // The last entry at or before the offset: at a capture's start that is
    // its purge, which follows the previous read's end.
    const std::optional<RecordingIndexEntry> at = index_->lastEntryUpTo(offset);
    if (!at)
        return 0;
    // Bytes past the index's last entry (a read at most) follow at the
    // line's rate.
    return at->ms + lineMs(offset - at->offset);
}

void RecordingPlayer::setSpeed(int factor)
{
    speed_ = std::max(0, factor);
    anchored_ = false;
}

void RecordingPlayer::setPaused(bool paused)
{
    paused_ = paused;
    anchored_ = false;
}

qint64 RecordingPlayer::wholeFrameFrom(qint64 offset) const
{
    const qint64 start = frames_.firstFrameFrom(*file_, offset);
    return start >= 0 && start < size_ && frames_.isWhole(start) ? start : -1;
}

void RecordingPlayer::purge()
{
    // The pace goes on across captures: time spent between them is made up
    // by reads that do not wait.
    if (atEnd() && endReported_) {
        // Played to its end: the next capture plays it again from the start.
        position_ = 0;
        captureFrame_ = -1;
        anchored_ = false;
    }
    endReported_ = false;
    if (index_) {
        const std::optional<RecordingIndexEntry> next = index_->firstCaptureFrom(position_);
        position_ = next ? std::min(next->offset, size_) : size_;
        return;
    }
    // Back to the frame whose marker ended the last capture; when that
    // capture ended inside its own frame (a long frame, a stop), on to the
    // next frame.
    qint64 target = frames_.lastFrameIn(*file_, std::max(captureFrame_ + 1, position_ - PurgeLooksBack), position_);
    if (target >= 0 && !frames_.isWhole(target))
        target = -1; // the last marker starts no whole frame: nothing more to play
    else if (target < 0)
        target = wholeFrameFrom(position_ + 1);
    if (target < 0 || target >= size_) {
        position_ = size_;
        return;
    }
    captureFrame_ = target;
    // One byte before the status bytes, since a read's first byte is never
    // scanned; a frame at the very start gets a byte put in front of it.
    position_ = std::max<qint64>(0, captureFrame_ - 1);
    padNextRead_ = captureFrame_ == 0;
}

void RecordingPlayer::seekToMs(qint64 ms)
{
    anchored_ = false;
    endReported_ = false;
    captureFrame_ = -1;
    ms = std::max<qint64>(ms, 0);
    if (index_) {
        const std::optional<RecordingIndexEntry> at = index_->firstCaptureFromMs(ms);
        position_ = at ? std::min(at->offset, size_) : size_;
        return;
    }
    // The first frame whose start the line reaches at `ms` or later; past
    // the recording's length, none.
    if (ms > lineMs(size_)) {
        position_ = size_;
        return;
    }
    const qint64 offset = ms / 1000 * LineBytesPerSecond + (ms % 1000 * LineBytesPerSecond + 999) / 1000;
    const qint64 start = wholeFrameFrom(offset);
    // The next purge starts the capture there.
    position_ = start >= 0 ? start : size_;
}

qint64 RecordingPlayer::nextReadEnd() const
{
    qint64 end = position_ + seriallink::RxBufferSize;
    if (index_) {
        if (const std::optional<qint64> next = index_->firstReadEndAfter(position_))
            end = std::min(end, *next);
    }
    return std::min(end, size_);
}

int RecordingPlayer::read(seriallink::RxBlock &block)
{
    if (atEnd()) {
        // Reported on the read after the last bytes, so that a capture that
        // they complete ends as a whole frame.
        if (!endReported_) {
            endReported_ = true;
            if (onEnd_)
                onEnd_();
        }
        return 0;
    }
    if (paused_) {
        QThread::msleep(PausedReadMs);
        return 0;
    }
    const qint64 end = nextReadEnd();
    if (speed_ > 0) {
        if (!anchored_) {
            anchorWallMs_ = wall_.elapsed();
            anchorRecordingMs_ = msAt(position_);
            anchored_ = true;
        }
        qint64 waitMs = anchorWallMs_ + (msAt(end) - anchorRecordingMs_) / speed_ - wall_.elapsed();
        if (waitMs < -LateRestartMs) {
            // Far behind (captures stopped and started again): the pace starts
            // afresh here rather than rushing through what was missed.
            anchorWallMs_ = wall_.elapsed();
            anchorRecordingMs_ = msAt(position_);
            waitMs = (msAt(end) - anchorRecordingMs_) / speed_;
        }
        if (waitMs > ReadTimeoutMs) {
            // A silence in the recording: the read times out as on the line.
            QThread::msleep(ReadTimeoutMs);
            return 0;
        }
        if (waitMs > 0)
            QThread::msleep(std::uint64_t(waitMs));
    }
    const int pad = padNextRead_ ? 1 : 0;
    padNextRead_ = false;
    block[0] = 0;
    const qint64 count = file_->readAt(position_, reinterpret_cast<char *>(block.data()) + pad,
                                       std::min(end - position_, qint64(seriallink::RxBufferSize - pad)));
    if (count <= 0) {
        // The file shrank since it was opened: it ends here.
        size_ = position_;
    } else {
        position_ += count;
    }
    return count > 0 ? int(count) + pad : 0;
}

} // namespace capture
