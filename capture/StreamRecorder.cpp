#include "capture/StreamRecorder.h"

#include "capture/RecordingIndex.h"

namespace spectrum {

StreamRecorder::StreamRecorder() = default;
StreamRecorder::~StreamRecorder() = default;

QString StreamRecorder::path() const
{
    return data_ ? data_->path() : QString();
}

bool StreamRecorder::start(const QString &path)
{
    discardAll();
    error_.clear();
    failed_ = false;
    offset_ = 0;
    data_ = std::make_unique<outputfile::OutputFile>(path);
    index_ = std::make_unique<outputfile::OutputFile>(recordingindex::pathFor(path));
    if (!data_->open() || !index_->open() || !index_->write(recordingindex::Header)) {
        error_ = data_->failed() ? data_->errorString() : index_->errorString();
        discardAll();
        return false;
    }
    clock_.start();
    return true;
}

void StreamRecorder::discardAll()
{
    if (data_)
        data_->discard();
    if (index_)
        index_->discard();
    data_.reset();
    index_.reset();
}

bool StreamRecorder::writeEntry(bool captureBegins)
{
    using Kind = RecordingIndexEntry::Kind;
    const RecordingIndexEntry entry{captureBegins ? Kind::CaptureBegins : Kind::ReadEnds, offset_, clock_.elapsed()};
    return index_->write(recordingindex::entryLine(entry));
}

void StreamRecorder::captureBegins()
{
    if (recording() && !failed_ && !writeEntry(true))
        failed_ = true;
}

bool StreamRecorder::append(QByteArrayView bytes)
{
    if (!recording() || failed_)
        return !failed_;
    if (bytes.isEmpty())
        return true;
    if (!data_->write(bytes)) {
        failed_ = true;
        return false;
    }
    offset_ += bytes.size();
    failed_ = !writeEntry(false);
    return !failed_;
}

bool StreamRecorder::stop()
{
    if (!recording())
        return true;
    bool whole = true;
    if (failed_) {
        // A full disk: what was written whole stays, the index with it (a
        // read's index line follows its bytes, so none points past them).
        error_ = data_->failed() ? data_->errorString() : index_->errorString();
        whole = false;
        if (!data_->commitWritten())
            error_ = data_->errorString();
        if (!index_->commitWritten())
            error_ = index_->errorString();
    } else if (!data_->commit() || !index_->commit()) {
        error_ = data_->failed() ? data_->errorString() : index_->errorString();
        whole = false;
    }
    data_.reset();
    index_.reset();
    return whole;
}

} // namespace spectrum
