#pragma once

#include "outputfile/OutputFile.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace capture {

// What became of a recording when it stopped: where its bytes and its index
// are now and, where that is not the path it was started with, why.
struct StoppedRecording {
    enum class Place {
        Target, // at the path it was started with
        MovedFolder, // under its name, in the folder that was moved during the recording
        OwnName, // under a name of its own beside the target, which could not take it
        Temporary, // in its hidden temporary file, which could be neither renamed nor removed
        Lost,
    };

    Place place = Place::Target;
    QString target; // the path the recording was started with
    QString path; // where the recording is now; empty when lost
    QString indexPath; // where its index is now; empty when it was not kept
    QString cutShort; // the failed write that ended the recording early (a full disk)
    QString failure; // why the recording is not at the target, or is lost
    QString indexFailure; // why the index was not kept

    bool whole() const { return place == Place::Target && cutShort.isEmpty() && !indexPath.isEmpty(); }
};

// A recording of the stream as the port delivers it: the bytes of every read
// as they came (the raw format of `km40ctl capture --raw`), and beside them
// the index of captures and reads (RecordingIndex, NAME.idx). Both files are
// written through OutputFile: they appear whole when the recording stops.
class StreamRecorder {
public:
    StreamRecorder();
    ~StreamRecorder();

    // Opens the recording and its index, so that a bad path fails at once;
    // false with the reason in errorString().
    bool start(const QString &path);
    bool recording() const { return data_ != nullptr; }
    // A capture begins: its purge.
    void captureBegins();
    // The bytes of one read. False once a write failed (a full disk): the
    // recording must then be ended with stop().
    bool append(QByteArrayView bytes);
    // Ends the recording and puts it and its index in place. A failed write
    // keeps what was written whole; a target that cannot take the recording
    // at the end (its folder moved away or removed, a directory put at the
    // path) keeps it where stopped() says, and it is lost only when it cannot
    // be kept anywhere. True when the recording is whole at its path with
    // its index; else errorString() holds the first reason.
    bool stop();
    const StoppedRecording &stopped() const { return stopped_; }

    QString path() const;
    QString errorString() const { return error_; }
    qint64 bytesRecorded() const { return offset_; }
    // How long the recording has been going, in ms.
    qint64 elapsedMs() const { return clock_.isValid() ? clock_.elapsed() : 0; }
    // "km40-stream-20261216-174501.raw" for a recording started at `time`.
    static QString suggestedFileName(const QDateTime &time);

private:
    bool writeEntry(bool captureBegins);
    void discardAll();
    void keepData();
    void keepIndex();

    std::unique_ptr<outputfile::OutputFile> data_;
    std::unique_ptr<outputfile::OutputFile> index_;
    QElapsedTimer clock_;
    qint64 offset_ = 0;
    bool failed_ = false;
    QString error_;
    StoppedRecording stopped_;
};

} // namespace capture
