/*
 * Writes the stream's bytes to one file and, in step with them, an index line for each capture and
 * read to a second. start() opens both, captureBegins() and append() add to them, and stop()
 * settles the data first, because the index takes its place and name from where the data ended up.
 * The first failed write sets failed_, after which nothing more is written until stop() has kept
 * what there is.
 */
#include "capture/StreamRecorder.h"

#include "capture/RecordingIndex.h"

#include <QFileInfo>

namespace capture {

QString StreamRecorder::suggestedFileName(const QDateTime &time)
{
    return QStringLiteral("km40-stream-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".raw");
}

StreamRecorder::StreamRecorder() = default;
StreamRecorder::~StreamRecorder() = default;

QString StreamRecorder::path() const
{
    return data_ ? data_->path() : QString();
}

bool StreamRecorder::start(const QString &path)
{
    // A recording still under way is thrown away here, not kept: call stop() first to keep it.
    discardAll();
    error_.clear();
    failed_ = false;
    offset_ = 0;
    data_ = std::make_unique<outputfile::OutputFile>(path);
    index_ = std::make_unique<outputfile::OutputFile>(recordingindex::pathFor(path));
    if (!data_->open() || !index_->open() || !index_->write(recordingindex::Header)) {
        // The reason is copied before discardAll() destroys the objects that hold it.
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
    // A failure here is not reported at once: the next append() returns false because of it.
    if (recording() && !failed_ && !writeEntry(true))
        failed_ = true;
}

bool StreamRecorder::append(QByteArrayView bytes)
{
    // With no recording under way the bytes are ignored and the answer is true, unless failed_
    // still stands from the last one; start() clears it.
    if (!recording() || failed_)
        return !failed_;
    if (bytes.isEmpty())
        return true;
    if (!data_->write(bytes)) {
        failed_ = true;
        return false;
    }
    // The offset moves before the entry is written, so a ReadEnds line names the end of its read:
    // reads of 300 and 200 bytes give 300 and 500.
    offset_ += bytes.size();
    failed_ = !writeEntry(false);
    return !failed_;
}

bool StreamRecorder::stop()
{
    if (!recording())
        return true;
    stopped_ = StoppedRecording();
    stopped_.target = data_->path();
    if (failed_)
        stopped_.cutShort = data_->failed() ? data_->errorString() : index_->errorString();
    keepData();
    keepIndex();
    data_.reset();
    index_.reset();
    // The reasons are tried in the order in which things went wrong, so error_ gets the earliest.
    for (const QString &reason : {stopped_.cutShort, stopped_.failure, stopped_.indexFailure}) {
        if (!reason.isEmpty()) {
            error_ = reason;
            break;
        }
    }
    return stopped_.whole();
}

// After a failed write (a full disk) only the whole writes stay, and the
// index with them: a read's index line follows its bytes, so none points
// past them.
void StreamRecorder::keepData()
{
    using Place = StoppedRecording::Place;
    outputfile::OutputFile &data = *data_;
    if (data.seal() && data.place()) {
        stopped_.place = data.folderMoved() ? Place::MovedFolder : Place::Target;
    } else {
        // Why the target failed is noted before the fallbacks are tried. If the data cannot be
        // kept beside the target either, it is discarded; when even that fails, the temporary file
        // is still there and is reported as such.
        stopped_.failure = data.errorString();
        if (data.keepBeside(&recordingindex::pathFor))
            stopped_.place = Place::OwnName;
        else
            stopped_.place = data.discard() ? Place::Lost : Place::Temporary;
    }
    stopped_.path = data.location();
    if (stopped_.path.isEmpty())
        stopped_.place = Place::Lost;
}

// The index goes where the recording went, under its name.
void StreamRecorder::keepIndex()
{
    using Place = StoppedRecording::Place;
    outputfile::OutputFile &index = *index_;
    // An index is of no use without a recording under a proper name, so it goes too.
    if (stopped_.place == Place::Lost || stopped_.place == Place::Temporary) {
        index.discard();
        return;
    }
    const bool kept = index.seal()
        && (stopped_.place == Place::OwnName
                ? index.keepAs(QFileInfo(recordingindex::pathFor(stopped_.path)).fileName())
                : index.place());
    if (kept) {
        stopped_.indexPath = index.location();
        return;
    }
    stopped_.indexFailure = index.errorString();
    index.discard();
}

} // namespace capture
