#pragma once

#include "outputfile/OutputFile.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace spectrum {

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
    // Ends the recording. After a failed write what was written whole stays
    // and the result is false with the write's reason in errorString().
    bool stop();

    QString path() const;
    QString errorString() const { return error_; }
    qint64 bytesRecorded() const { return offset_; }

private:
    bool writeEntry(bool captureBegins);
    void discardAll();

    std::unique_ptr<outputfile::OutputFile> data_;
    std::unique_ptr<outputfile::OutputFile> index_;
    QElapsedTimer clock_;
    qint64 offset_ = 0;
    bool failed_ = false;
    QString error_;
};

} // namespace spectrum
