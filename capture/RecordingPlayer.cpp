#include "capture/RecordingPlayer.h"

#include "capture/FrameCapture.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace spectrum {

namespace {
constexpr int StatusBytesBeforeMarker = 3;
constexpr qint64 ScanBlockSize = 64 * 1024;
// The port's read time-out: a read waits no longer for its bytes.
constexpr qint64 ReadTimeoutMs = 10 + seriallink::RxBufferSize;

QByteArray syncMarker()
{
    QByteArray marker;
    for (int k = 0; k < SyncMarkerLength; ++k)
        marker.append(char(SyncMarkerFirstByte + k));
    return marker;
}
} // namespace

RecordingPlayer::RecordingPlayer(const QString &path)
    : file_(path)
{
    wall_.start();
}

std::unique_ptr<RecordingPlayer> RecordingPlayer::open(const QString &path, QString &error)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        error = QStringLiteral("«%1» — это папка, а не запись потока.").arg(path);
        return nullptr;
    }
    std::unique_ptr<RecordingPlayer> player(new RecordingPlayer(path));
    if (!info.isFile() || !player->file_.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удается прочитать запись «%1»: %2.").arg(path, player->file_.errorString());
        return nullptr;
    }
    if (!player->scan(error) || !player->loadIndex(error))
        return nullptr;
    // Without an index a frame is whole once the next marker follows it; with
    // one, each recorded capture is, however it ended (a capture that stops
    // after its last whole block never sees the next marker).
    if (player->framesIn() < 1) {
        error = QStringLiteral("Запись «%1» обрезана: в ней нет ни одного целого кадра.").arg(path);
        return nullptr;
    }
    return player;
}

bool RecordingPlayer::scan(QString &error)
{
    const QByteArray marker = syncMarker();
    QByteArray carry;
    qint64 carryStart = 0;
    QList<qint64> markers;
    for (;;) {
        const QByteArray block = file_.read(ScanBlockSize);
        if (block.isEmpty())
            break;
        const QByteArray window = carry + block;
        for (qsizetype at = window.indexOf(marker); at >= 0; at = window.indexOf(marker, at + 1))
            markers << carryStart + at;
        size_ = carryStart + window.size();
        const qsizetype kept = std::min<qsizetype>(window.size(), SyncMarkerLength - 1);
        carry = window.right(kept);
        carryStart = size_ - kept;
    }
    if (file_.error() != QFileDevice::NoError) {
        error = QStringLiteral("Не удается прочитать запись «%1»: %2.").arg(path(), file_.errorString());
        return false;
    }
    if (size_ == 0) {
        error = QStringLiteral("Запись «%1» пуста.").arg(path());
        return false;
    }
    if (markers.isEmpty()) {
        error = QStringLiteral("«%1» — не запись потока: в файле нет ни одного маркера синхронизации.").arg(path());
        return false;
    }
    for (const qint64 at : std::as_const(markers))
        frameStarts_ << std::max<qint64>(0, at - StatusBytesBeforeMarker);
    return true;
}

bool RecordingPlayer::loadIndex(QString &error)
{
    QFile index(recordingindex::pathFor(path()));
    if (!index.exists())
        return true;
    const QString damaged = QStringLiteral("Указатель записи «%1» поврежден.").arg(index.fileName());
    if (!index.open(QIODevice::ReadOnly)) {
        error = damaged;
        return false;
    }
    const std::optional<QList<RecordingIndexEntry>> entries = recordingindex::parse(index.readAll(), size_);
    if (!entries || index.error() != QFileDevice::NoError) {
        error = damaged;
        return false;
    }
    entries_ = *entries;
    for (const RecordingIndexEntry &entry : std::as_const(entries_)) {
        if (entry.kind == RecordingIndexEntry::Kind::CaptureBegins)
            captureBegins_ << entry.offset;
        else if (readEnds_.isEmpty() || entry.offset > readEnds_.last())
            readEnds_ << entry.offset;
    }
    return true;
}

int RecordingPlayer::framesIn() const
{
    return hasIndex() ? int(captureBegins_.size()) : int(frameStarts_.size() - 1);
}

qint64 RecordingPlayer::msAt(qint64 offset) const
{
    if (!hasIndex())
        return offset * 1000 / LineBytesPerSecond;
    // The last entry at or before the offset: at a capture's start that is
    // its purge, which follows the previous read's end.
    const auto after = std::upper_bound(entries_.cbegin(), entries_.cend(), offset,
                                        [](qint64 value, const RecordingIndexEntry &e) { return value < e.offset; });
    if (after == entries_.cbegin())
        return 0;
    const RecordingIndexEntry &at = *std::prev(after);
    // Bytes past the index's last entry (none in a whole recording) follow
    // at the line's rate.
    return at.ms + (offset - at.offset) * 1000 / LineBytesPerSecond;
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

void RecordingPlayer::purge()
{
    // The pace goes on across captures: time spent between them is made up
    // by reads that do not wait.
    if (atEnd() && endReported_) {
        // Played to its end: the next capture plays it again from the start.
        position_ = 0;
        endReported_ = false;
        captureFrame_ = -1;
        anchored_ = false;
    }
    if (hasIndex()) {
        const auto next = std::lower_bound(captureBegins_.cbegin(), captureBegins_.cend(), position_);
        position_ = next == captureBegins_.cend() ? size_ : *next;
        return;
    }
    // Back to the frame whose marker ended the last capture; when that
    // capture ended inside its own frame (a long frame, a stop), on to the
    // next frame.
    const auto after = std::upper_bound(frameStarts_.cbegin(), frameStarts_.cend(), position_);
    auto target = after;
    if (after != frameStarts_.cbegin() && *std::prev(after) > captureFrame_)
        target = std::prev(after);
    // The last marker starts no whole frame: nothing more to play.
    if (target == frameStarts_.cend() || std::next(target) == frameStarts_.cend()) {
        position_ = size_;
        return;
    }
    captureFrame_ = *target;
    // One byte before the status bytes, since a read's first byte is never
    // scanned; a frame at the very start gets a byte put in front of it.
    position_ = std::max<qint64>(0, captureFrame_ - 1);
    padNextRead_ = captureFrame_ == 0;
}

void RecordingPlayer::seekToMs(qint64 ms)
{
    anchored_ = false;
    endReported_ = false;
    const QList<qint64> &starts = hasIndex() ? captureBegins_ : frameStarts_;
    const auto at = std::find_if(starts.cbegin(), starts.cend(), [&](qint64 offset) { return msAt(offset) >= ms; });
    if (at == starts.cend() || (!hasIndex() && std::next(at) == starts.cend())) {
        position_ = size_;
        return;
    }
    // The next purge starts the capture there.
    position_ = *at;
    captureFrame_ = -1;
}

qint64 RecordingPlayer::nextReadEnd() const
{
    qint64 end = position_ + seriallink::RxBufferSize;
    if (hasIndex()) {
        const auto next = std::upper_bound(readEnds_.cbegin(), readEnds_.cend(), position_);
        if (next != readEnds_.cend())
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
    if (!file_.seek(position_))
        return 0;
    const int pad = padNextRead_ ? 1 : 0;
    padNextRead_ = false;
    block[0] = 0;
    const qint64 count = file_.read(reinterpret_cast<char *>(block.data()) + pad,
                                    std::min(end - position_, qint64(seriallink::RxBufferSize - pad)));
    if (count <= 0) {
        // The file shrank since it was opened: it ends here.
        size_ = position_;
    } else {
        position_ += count;
    }
    return count > 0 ? int(count) + pad : 0;
}

} // namespace spectrum
