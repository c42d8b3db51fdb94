#pragma once

#include "capture/ByteSource.h"
#include "capture/RecordingFrames.h"
#include "inputfile/InputFile.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace capture {

class RecordingIndexReader;

// A recording of the stream (the raw bytes, with or without its index
// NAME.idx) played into the captures as the port would deliver it.
//
// With the index it replays the recorded reads one for one, each at its
// recorded time, and every capture's purge moves on to where the next
// recorded capture began: the captures see the bytes they saw live. Without
// it the reads are the port's whole blocks at the line's rate (115200 8N1:
// 11 520 bytes a second), and every capture's purge moves to the status
// bytes of a frame: back to the one whose marker ended the last capture, or
// on to the next, so that each whole frame gives one capture. Reads wait for
// their time like the port's (at most SerialPort::ReadTimeoutMs); playing as
// fast as possible they never wait.
//
// The frames and the index's entries are found again in the files as
// playing goes on (RecordingFrames, RecordingIndexReader): what the player
// holds stays bounded whatever the recording's size.
class RecordingPlayer final : public ByteSource {
public:
    static constexpr int LineBytesPerSecond = 11520;
    // How long a read waits while playback is paused.
    static constexpr int PausedReadMs = 20;
    // A read this late starts the pace afresh.
    static constexpr qint64 LateRestartMs = 500;
    // How far back a purge looks for the frame whose marker ended the last
    // capture: more than a capture reads past a marker.
    static constexpr qint64 PurgeLooksBack = 4096;

    // Opens and checks `path` and its index when there is one, all at once
    // (RecordingOpening does it a step at a time). On failure returns null
    // with one Russian sentence for the user in `error`; `note`, when given,
    // gets one when the index was left aside and the recording plays
    // without it.
    static std::unique_ptr<RecordingPlayer> open(const QString &path, QString &error, QString *note = nullptr);
    ~RecordingPlayer() override;

    // 1, 2, 5, 10: times the recorded pace; 0: as fast as possible.
    void setSpeed(int factor);
    int speed() const { return speed_; }
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Called once, from inside the first read after the recording's last
    // bytes. A capture begun after the end plays the recording again.
    void setEndHandler(std::function<void()> handler) { onEnd_ = std::move(handler); }
    // True from that read until a capture begins again: the capture under
    // way then was cut short by the recording's end, unless it was whole.
    bool endReached() const { return endReported_; }

    // Moves to the first capture (with the index) or frame (without) that
    // begins at or after `ms` into the recording; the end when none does.
    void seekToMs(qint64 ms);

    void purge() override;
    int read(seriallink::RxBlock &block) override;
    bool isOpen() const override { return !atEnd(); }

    bool atEnd() const { return position_ >= size_; }
    bool hasIndex() const { return index_ != nullptr; }
    QString path() const;
    qint64 size() const { return size_; }
    qint64 position() const { return position_; }
    // The frames the recording holds: with its index the recorded captures
    // (the last one may have been cut short), without it the whole frames,
    // which a marker, or the recording's end right after their samples,
    // completes.
    int framesIn() const;
    // The time into the recording at `offset`, in ms.
    qint64 msAt(qint64 offset) const;

private:
    friend class RecordingOpening;
    RecordingPlayer(std::unique_ptr<inputfile::InputFile> file, RecordingFrames frames,
                    std::unique_ptr<RecordingIndexReader> index);
    qint64 nextReadEnd() const;
    // The first whole frame at or after `offset`, or -1.
    qint64 wholeFrameFrom(qint64 offset) const;

    std::unique_ptr<inputfile::InputFile> file_;
    RecordingFrames frames_;
    std::unique_ptr<RecordingIndexReader> index_;
    qint64 size_ = 0;
    qint64 position_ = 0;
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

} // namespace capture
