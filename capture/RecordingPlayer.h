#pragma once

#include "capture/ByteSource.h"
#include "capture/RecordingIndex.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace spectrum {

// A recording of the stream (the raw bytes, with or without its index
// NAME.idx) played into the captures as the port would deliver it.
//
// With the index it replays the recorded reads one for one, each at its
// recorded time, and every capture's purge moves on to where the next
// recorded capture began: the captures see the bytes they saw live. Without
// it the reads are the port's whole blocks at the line's rate (115200 8N1:
// 11 520 bytes a second), and every capture's purge moves to the status
// bytes of a frame: back to the one whose marker ended the last capture, or
// on to the next, so that each whole frame gives one capture. Reads wait for their time like the port's (at most
// SerialPort::ReadTimeoutMs); playing as fast as possible they never wait.
class RecordingPlayer final : public ByteSource {
public:
    static constexpr int LineBytesPerSecond = 11520;
    // How long a read waits while playback is paused.
    static constexpr int PausedReadMs = 20;
    // A read this late starts the pace afresh.
    static constexpr qint64 LateRestartMs = 500;

    // Opens and checks `path` (and its index when there is one). On failure
    // returns null with one Russian sentence for the user in `error`.
    static std::unique_ptr<RecordingPlayer> open(const QString &path, QString &error);

    // 1, 2, 5, 10: times the recorded pace; 0: as fast as possible.
    void setSpeed(int factor);
    int speed() const { return speed_; }
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Called once, from inside the first read after the recording's last
    // bytes. A capture begun after the end plays the recording again.
    void setEndHandler(std::function<void()> handler) { onEnd_ = std::move(handler); }

    // Moves to the first capture (with the index) or frame (without) that
    // begins at or after `ms` into the recording; the end when none does.
    void seekToMs(qint64 ms);

    void purge() override;
    int read(seriallink::RxBlock &block) override;
    bool isOpen() const override { return !atEnd(); }

    bool atEnd() const { return position_ >= size_; }
    bool hasIndex() const { return !readEnds_.isEmpty(); }
    QString path() const { return file_.fileName(); }
    qint64 size() const { return size_; }
    qint64 position() const { return position_; }
    // The whole frames the recording holds: the recorded captures with its
    // index, the stretches between two sync markers without.
    int framesIn() const;
    // The time into the recording at `offset`, in ms.
    qint64 msAt(qint64 offset) const;

private:
    explicit RecordingPlayer(const QString &path);
    bool scan(QString &error);
    bool loadIndex(QString &error);
    qint64 nextReadEnd() const;

    QFile file_;
    qint64 size_ = 0;
    qint64 position_ = 0;
    QList<qint64> frameStarts_; // the first status byte of each frame
    QList<RecordingIndexEntry> entries_;
    QList<qint64> readEnds_;
    QList<qint64> captureBegins_;
    int speed_ = 1;
    bool paused_ = false;
    bool anchored_ = false;
    qint64 anchorWallMs_ = 0;
    qint64 anchorRecordingMs_ = 0;
    QElapsedTimer wall_;
    qint64 captureFrame_ = -1; // where the frame the current capture began with starts
    std::function<void()> onEnd_;
    bool endReported_ = false;
    bool padNextRead_ = false;
};

} // namespace spectrum
