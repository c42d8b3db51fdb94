/*
 * Opens a recording and its index, scans both piece by piece and builds the player from the
 * results. The constructor opens the files; step then does a share of the stage that stage_ names,
 * from Recording over Index to Done, and take runs whatever is left. Two outcomes stay apart: fail
 * sets error_ and there is no player, while leaveIndexAside sets note_ and drops just the index.
 * The index is checked after the recording, as its limits depend on the recording's scanned size.
 */
#include "capture/RecordingOpening.h"

#include "capture/RecordingIndexReader.h"
#include "capture/RecordingIndexScan.h"
#include "capture/RecordingPlayer.h"
#include "inputfile/FilePass.h"
#include "inputfile/InputFile.h"

#include <algorithm>
#include <limits>

namespace capture {

namespace {

using inputfile::InputFile;

// "это папка": what a path that is no regular file names.
QString kindPhrase(InputFile::Kind kind)
{
    switch (kind) {
    case InputFile::Kind::Directory:
        return QStringLiteral("это папка");
    case InputFile::Kind::Fifo:
        return QStringLiteral("это канал (FIFO)");
    case InputFile::Kind::CharacterDevice:
    case InputFile::Kind::BlockDevice:
        return QStringLiteral("это устройство");
    case InputFile::Kind::Socket:
        return QStringLiteral("это сокет");
    case InputFile::Kind::RegularFile:
    case InputFile::Kind::Other:
        break;
    }
    return QStringLiteral("это не обычный файл");
}

// Meant for a scan whose feed or finish returned false; without a fault the text is empty. The
// line number goes only into the faults that belong to one line.
QString faultReason(const RecordingIndexScan &scan)
{
    using Fault = RecordingIndexScan::Fault;
    const qint64 line = scan.faultLine();
    switch (scan.fault()) {
    case Fault::NotAnIndex:
        return QStringLiteral("это не индекс записи потока");
    case Fault::Malformed:
        return QStringLiteral("строка %1 повреждена").arg(line);
    case Fault::OutOfOrder:
        return QStringLiteral("в строке %1 смещение или время идет не по порядку").arg(line);
    case Fault::BeyondRecording:
        return QStringLiteral("строка %1 указывает за пределы записи").arg(line);
    case Fault::ForAnotherRecording:
        return QStringLiteral("он от другой записи: его чтения кончаются раньше нее");
    case Fault::None:
        break;
    }
    return QString();
}

} // namespace

qint64 RecordingOpening::largestIndexFor(qint64 recordingSize)
{
    constexpr qint64 CaptureLinesRoom = 1 << 20;
    // The size is capped before multiplying, so that neither the product nor the sum overflows a
    // qint64. A recording of 1000 bytes gives 1048576 + 1000 * 42 = 1090576.
    return CaptureLinesRoom
        + std::min(recordingSize, (std::numeric_limits<qint64>::max() - CaptureLinesRoom) / recordingindex::LongestLine)
        * recordingindex::LongestLine;
}

RecordingOpening::RecordingOpening(const QString &path)
    : path_(path)
    , recording_(std::make_unique<InputFile>())
{
    if (!recording_->open(path)) {
        // An error of 0 with nothing opened means that the path names something other than a
        // regular file, so the kind supplies the reason.
        if (recording_->error() != 0)
            fail(QStringLiteral("Не удается прочитать запись «%1»: %2.").arg(path, recording_->errorString()));
        else
            fail(QStringLiteral("«%1» — %2, а не запись потока.").arg(path, kindPhrase(recording_->kind())));
        return;
    }
    recordingPass_ = std::make_unique<inputfile::FilePass>(*recording_);
    total_ = recording_->size();
    // Opened at once, for its share of the progress; a missing index is none.
    auto index = std::make_unique<InputFile>();
    const QString indexPath = recordingindex::pathFor(path);
    if (index->open(indexPath)) {
        total_ += index->size();
        index_ = std::move(index);
    } else if (!index->missing()) {
        // Kept though it is not open: recordingScanned names the reason later, once the recording
        // itself has proved usable. A missing index leaves index_ null and gets no note.
        index_ = std::move(index);
    }
}

RecordingOpening::~RecordingOpening() = default;

void RecordingOpening::fail(const QString &error)
{
    error_ = error;
    stage_ = Stage::Done;
}

// Gives the index up without failing the opening: with indexScan_ gone, take builds the player
// without a reader. The pass goes before the file it was made on, and `why` is a finished string,
// so it outlives the scan it may have come from.
void RecordingOpening::leaveIndexAside(const QString &why)
{
    note_ = QStringLiteral("Индекс записи «%1» не используется: %2. Запись воспроизводится без него.")
                .arg(recordingindex::pathFor(path_), why);
    indexScan_.reset();
    indexPass_.reset();
    index_.reset();
    stage_ = Stage::Done;
}

qint64 RecordingOpening::progress() const
{
    switch (stage_) {
    case Stage::Recording:
        return recordingPass_ ? recordingPass_->position() : 0;
    case Stage::Index:
        return frames_.size() + (indexPass_ ? indexPass_->position() : 0);
    case Stage::Done:
        break;
    }
    // Done reports the full total, also when the index was dropped before it was read through.
    return total_;
}

bool RecordingOpening::step()
{
    switch (stage_) {
    case Stage::Recording:
        scanRecording();
        break;
    case Stage::Index:
        scanIndex();
        break;
    case Stage::Done:
        break;
    }
    return stage_ != Stage::Done;
}

void RecordingOpening::scanRecording()
{
    qint64 read = 0;
    for (inputfile::FilePass::Piece piece; read < StepBytes;) {
        if (!recordingPass_->next(piece)) {
            recordingScanned();
            return;
        }
        // A piece's hole lies before its bytes, so this order keeps the offsets right. Only the
        // bytes count toward StepBytes, so a long hole does not use up the step.
        frames_.feedZeros(piece.holeBytes);
        frames_.feed(piece.bytes);
        read += piece.bytes.size();
    }
}

void RecordingOpening::recordingScanned()
{
    // next() returns false at the end and on a read error alike, so this comes first; otherwise a
    // recording read in part would be judged as a whole one.
    if (recordingPass_->failed())
        return fail(QStringLiteral("Не удается прочитать запись «%1»: %2.").arg(path_, recording_->errorString()));
    if (frames_.size() == 0)
        return fail(QStringLiteral("Запись «%1» пуста.").arg(path_));
    if (frames_.markers() == 0)
        return fail(QStringLiteral("«%1» — не запись потока: в файле нет ни одного маркера синхронизации.").arg(path_));
    if (!index_) {
        stage_ = Stage::Done;
        return;
    }
    if (!index_->isOpen()) {
        if (index_->error() != 0)
            return leaveIndexAside(QStringLiteral("не удается его прочитать (%1)").arg(index_->errorString()));
        return leaveIndexAside(QStringLiteral("%1, а не файл").arg(kindPhrase(index_->kind())));
    }
    if (index_->size() > largestIndexFor(frames_.size()))
        return leaveIndexAside(QStringLiteral("он больше любого индекса такой записи"));
    indexPass_ = std::make_unique<inputfile::FilePass>(*index_);
    // indexScan_ exists from here on, and leaveIndexAside drops it again, so take can read its
    // presence as an index that passed every check.
    indexScan_ = std::make_unique<RecordingIndexScan>(frames_.size());
    stage_ = Stage::Index;
}

void RecordingOpening::scanIndex()
{
    qint64 read = 0;
    for (inputfile::FilePass::Piece piece; read < StepBytes;) {
        if (!indexPass_->next(piece)) {
            if (indexPass_->failed())
                return leaveIndexAside(QStringLiteral("не удается его прочитать (%1)").arg(index_->errorString()));
            // Some faults show only at the end: a last line without its line end, or reads that
            // stop too far short of the recording's end.
            if (!indexScan_->finish())
                return leaveIndexAside(faultReason(*indexScan_));
            stage_ = Stage::Done;
            return;
        }
        // A hole reads as zero bytes, which no line of an index holds: a
        // few of them fail the scan as the whole hole would.
        if (piece.holeBytes > 0
            && !indexScan_->feed(
                QByteArray(qsizetype(std::min<qint64>(piece.holeBytes, recordingindex::LongestLine)), '\0')))
            return leaveIndexAside(faultReason(*indexScan_));
        if (!indexScan_->feed(piece.bytes))
            return leaveIndexAside(faultReason(*indexScan_));
        read += piece.bytes.size();
    }
}

std::unique_ptr<RecordingPlayer> RecordingOpening::take(QString &error, QString &note)
{
    note.clear();
    // Runs the steps that are left, so take may also be called straight after construction, as
    // RecordingPlayer::open does; it then returns only when both scans are through.
    while (step()) {}
    if (!error_.isEmpty()) {
        error = error_;
        return nullptr;
    }
    std::unique_ptr<RecordingIndexReader> index;
    if (indexScan_)
        index = std::make_unique<RecordingIndexReader>(std::move(index_), *indexScan_);
    // Without an index a frame is whole once the next marker follows it or
    // the recording ends with its samples; with one, each recorded capture
    // is, however it ended (a capture that stops after its last whole
    // block never sees the next marker).
    const qint64 frames = index ? index->captures() : frames_.wholeFrames();
    if (frames < 1) {
        error = QStringLiteral("Запись «%1» обрезана: в ней нет ни одного целого кадра.").arg(path_);
        return nullptr;
    }
    // Set only past the checks above, so a failed opening gives its error and an empty note.
    note = note_;
    // The file, the frames and the index reader move into the player, so take can hand one out
    // only once.
    return std::unique_ptr<RecordingPlayer>(
        new RecordingPlayer(std::move(recording_), std::move(frames_), std::move(index)));
}

} // namespace capture
