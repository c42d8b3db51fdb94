#pragma once

#include "capture/RecordingFrames.h"
#include "inputfile/FilePass.h"
#include "inputfile/InputFile.h"

#include <QString>

#include <memory>

namespace capture {

class RecordingIndexScan;
class RecordingPlayer;

// Opening a recording to play it, a step at a time, so that a window can
// let its events run between the steps, show how far it got and stop it:
// the recording is scanned for its frames, passing its holes over, then its
// index, when there is one, is read and checked (RecordingIndexScan).
// Whatever their sizes, what the steps keep stays bounded.
//
// The recording and its index are opened as InputFile opens a file: only a
// regular file, never waited on. An index that is no regular file, is larger
// than any index of the recording could be, or proves damaged or another
// recording's is left aside with one note, and the recording plays without
// it.
class RecordingOpening {
public:
    // The bytes one step reads at most.
    static constexpr qint64 StepBytes = 8 << 20;
    // An index holds at most one read line per recorded byte, each of at
    // most LongestLine bytes; beside them the lines of captures that read
    // nothing fit into the rest.
    static qint64 largestIndexFor(qint64 recordingSize);

    explicit RecordingOpening(const QString &path);
    ~RecordingOpening();
    RecordingOpening(const RecordingOpening &) = delete;
    RecordingOpening &operator=(const RecordingOpening &) = delete;

    // Scans on for one step; false once the opening is done, whatever came
    // of it (take()).
    bool step();
    bool done() const { return stage_ == Stage::Done; }
    // How far the scan got, of how much: bytes of the recording and its
    // index, holes included.
    qint64 progress() const;
    qint64 total() const { return total_; }

    // Once done: the player, or null with one sentence for the user in
    // `error`. `note` gets one sentence when the index was left aside, and
    // is emptied otherwise.
    std::unique_ptr<RecordingPlayer> take(QString &error, QString &note);

private:
    enum class Stage { Recording, Index, Done };

    void scanRecording();
    void recordingScanned();
    void scanIndex();
    void leaveIndexAside(const QString &why);
    void fail(const QString &error);

    QString path_;
    Stage stage_ = Stage::Recording;
    qint64 total_ = 0;
    std::unique_ptr<inputfile::InputFile> recording_;
    std::unique_ptr<inputfile::FilePass> recordingPass_;
    RecordingFrames frames_;
    std::unique_ptr<inputfile::InputFile> index_;
    std::unique_ptr<inputfile::FilePass> indexPass_;
    std::unique_ptr<RecordingIndexScan> indexScan_;
    QString error_;
    QString note_;
};

} // namespace capture
