// A recording played into the captures: damaged or foreign files are refused
// with one message, every whole frame comes out, pause holds, and the
// recording's times follow its index or the line's rate.
#include "capture/ContinuousCapture.h"
#include "capture/RecordingFrames.h"
#include "capture/RecordingPlayer.h"
#include "inputfile/FilePass.h"
#include "inputfile/InputFile.h"

#include "tests/support/RecordingFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using capture::ContinuousCapture;
using capture::RecordingPlayer;

namespace {

// Passes the end of a capture on to whatever the test put into onEnded. The test for an empty
// function is needed because calling an empty std::function throws, and pauses between setting up
// the host and setting onEnded are allowed.
struct CountingHost : ContinuousCapture::Host {
    std::function<void()> onEnded;
    void pumpEvents() override {}
    void captureEnded() override
    {
        if (onEnded)
            onEnded();
    }
};

constexpr int TimesFrames = 20;
constexpr int SeekFrames = 5;

// An index of `entries`, then reads of a port's block each, 10 ms apart, up
// to the end of `frames` whole frames: an index of the whole recording.
QByteArray coveringIndex(const QByteArray &entries, int frames)
{
    // The entries must follow the header line directly and end in a newline, because the added
    // lines are appended to them as they stand.
    QByteArray index = QByteArray("km40-stream-index 1\n") + entries;
    // Trimming drops the last newline, which would otherwise leave an empty last line. "R 700 130"
    // splits into its kind, the offset 700 and the time 130, and the added reads go on from those
    // two numbers.
    const QList<QByteArray> last = entries.trimmed().split('\n').last().split(' ');
    const qint64 size = recordingfiles::wholeFrames(frames).size();
    qint64 ms = last[2].toLongLong();
    // With a port block of 256 bytes, "R 700 130" is followed by "R 956 140", "R 1212 150" and so
    // on. The last read is shortened to end exactly at the recording's size; entries that already
    // reach the end get no further line.
    for (qint64 end = last[1].toLongLong(); end < size;) {
        end = std::min<qint64>(end + seriallink::RxBufferSize, size);
        ms += 10;
        index += "R " + QByteArray::number(end) + ' ' + QByteArray::number(ms) + '\n';
    }
    return index;
}

} // namespace

// Each test writes stream.raw, or a huge file, into a temporary folder of its own, with an index
// beside it where the case needs one, and goes through RecordingPlayer::open. Playing tests then
// let a ContinuousCapture read from the player until its end handler stops the capture; the others
// ask the player directly for positions and times. Functions ending in _data fill the table of
// rows for the test of the same name, which runs once per row.
class TestRecordingPlayer : public QObject {
    Q_OBJECT

private slots:
    void damagedRecordingGivesOneMessage_data();
    void damagedRecordingGivesOneMessage();
    void asFastAsPossiblePlaysEveryFrame_data();
    void asFastAsPossiblePlaysEveryFrame();
    void indexedCaptureNeedsNoLaterMarker();
    void pauseHolds();
    void timesFollowIndexOrLine_data();
    void timesFollowIndexOrLine();
    void seekLeadsToTheCaptureThatBeganThen_data();
    void seekLeadsToTheCaptureThatBeganThen();
    void framesOfAHugeRecordingFoundInBoundedRoom();
};

void TestRecordingPlayer::damagedRecordingGivesOneMessage_data()
{
    using namespace recordingfiles;
    // Written only for the kinds "file" and "unreadable"; the other kinds put something other than
    // a regular file at the path.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("kind"); // what stands at the path: a file, or what else
    // A part of the expected error, so the rest of the sentence may change without breaking the
    // row.
    QTest::addColumn<QString>("message");

    const QByteArray frames = wholeFrames(3);
    QTest::newRow("empty") << QByteArray() << "file"
                           << "пуста";
    QTest::newRow("directory") << QByteArray() << "directory"
                               << "это папка";
    QTest::newRow("FIFO without a writer") << QByteArray() << "fifo"
                                           << "это канал (FIFO)";
    QTest::newRow("link to /dev/zero") << QByteArray() << "zero"
                                       << "это устройство";
    QTest::newRow("foreign bytes") << QByteArray(5000, 'x') << "file"
                                   << "нет ни одного маркера синхронизации";
    // The 400 bytes hold the first frame's marker but end before its samples do, so the refusal
    // speaks of a truncated recording and not of missing markers.
    QTest::newRow("truncated to part of a frame") << frames.left(400) << "file"
                                                  << "обрезана";
    // The first 20 bytes end inside the marker and the 'x' bytes do not continue it, so a partial
    // match must not count as a marker.
    QTest::newRow("marker cut in two") << frames.left(20) + QByteArray(300, 'x') << "file"
                                       << "нет ни одного маркера синхронизации";
    // The contents are a good recording, so nothing but the missing read permission can cause the
    // refusal.
    QTest::newRow("unreadable") << frames << "unreadable"
                                << "Не удается прочитать";
}

void TestRecordingPlayer::damagedRecordingGivesOneMessage()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Permission bits do not stop root from reading, so the open would succeed and the row would
    // fail.
    if (kind == "unreadable" && ::geteuid() == 0)
        QSKIP("root reads every file");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    if (kind == "directory")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("stream.raw")));
    else if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == "zero")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else
        QVERIFY(recordingfiles::write(path, contents));
    // Leaves the owner the right to write but not to read.
    if (kind == "unreadable")
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));

    QString error;
    // For the FIFO row this call must also return: a plain blocking open for reading waits until a
    // writer appears, and none ever does here.
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY(!player);
    QVERIFY2(error.contains(message), qPrintable(error));
    // One sentence that names the file.
    QVERIFY2(error.contains(QStringLiteral("stream.raw")), qPrintable(error));
    QCOMPARE(error.count(QLatin1Char('\n')), 0);
}

void TestRecordingPlayer::asFastAsPossiblePlaysEveryFrame_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("samplesPerFrame");
    QTest::addColumn<int>("noise"); // bytes in front of the first frame
    QTest::addColumn<int>("tail"); // samples of a frame after the last whole one; -1: none
    // A tail of 0 adds a frame without samples, so the last whole frame is still followed by a
    // marker.
    QTest::newRow("a few") << 3 << 600 << 77 << 0;
    QTest::newRow("the first frame at the very start") << 3 << 600 << 0 << 0;
    // At this length the frames start at shifting places within the blocks that the player hands
    // out, so markers also fall across two reads.
    QTest::newRow("many, of odd lengths") << 40 << 517 << 1 << 0;
    QTest::newRow("long frames") << 5 << 1500 << 300 << 0;
    // No later marker closes the last frame. It still counts as whole because it is as long as the
    // frames before it.
    QTest::newRow("ends right after the last frame's samples") << 3 << 600 << 0 << -1;
    // The 300 samples fall short of the 600 in the earlier frames, so framesIn() stays at 3.
    QTest::newRow("ends in a partial frame") << 3 << 600 << 0 << 300;
}

void TestRecordingPlayer::asFastAsPossiblePlaysEveryFrame()
{
    QFETCH(int, frames);
    QFETCH(int, samplesPerFrame);
    QFETCH(int, noise);
    QFETCH(int, tail);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    // Noise in front of the first frame, as a recording started mid-frame has.
    QByteArray recording(noise, 'z');
    // The frame number shapes the ramp, so the first sample tells which frame a capture got.
    for (int k = 0; k < frames; ++k)
        recording += recordingfiles::frame(k, samplesPerFrame);
    if (tail >= 0)
        recording += recordingfiles::frame(frames, tail);
    QVERIFY(recordingfiles::write(path, recording));
    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    QCOMPARE(player->framesIn(), frames);
    player->setSpeed(0);

    CountingHost host;
    ContinuousCapture continuous(host);
    QList<char> firstSamples;
    // The end of the recording also ends a capture, one without a whole trace, and that must not
    // add a sample. The trace starts at samples()[1], which is compared with rampSample(k, 0)
    // below.
    host.onEnded = [&] {
        if (continuous.frame().holdsWholeTrace())
            firstSamples << char(continuous.frame().samples()[1]);
    };
    // Stopping the frame is what lets untilStopped return once the recording has run out.
    player->setEndHandler([&] { continuous.frame().stop(); });
    continuous.untilStopped(*player);

    // Frames out = frames in, in their order; what the end cut short brings
    // no whole trace.
    QList<char> expected;
    for (int k = 0; k < frames; ++k)
        expected << recordingfiles::rampSample(k, 0);
    QCOMPARE(firstSamples, expected);
    QVERIFY(player->atEnd());
}

// A capture that ends after its last whole block, before the next frame's
// marker arrives, is whole all the same: its recording plays it back.
void TestRecordingPlayer::indexedCaptureNeedsNoLaterMarker()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    // The purge lands mid-stream: noise comes before the frame.
    constexpr int Noise = 50;
    const QByteArray recorded = QByteArray(Noise, 'z') + recordingfiles::frame(3, 560);
    QVERIFY(recordingfiles::write(path, recorded));
    // The reads are 200 bytes long, below the port's block. Several may carry the same time, as
    // times must not go back but may stand still.
    QByteArray index("km40-stream-index 1\nC 0 0\n");
    for (qint64 end = 200; end < recorded.size(); end += 200)
        index += "R " + QByteArray::number(end) + " 10\n";
    // The loop stops short of the size, so this line is the one that ends the index exactly at the
    // recording's end. An index that covers less would be taken for another recording's and left
    // aside.
    index += "R " + QByteArray::number(recorded.size()) + " 20\n";
    QVERIFY(recordingfiles::write(path + QStringLiteral(".idx"), index));

    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    QCOMPARE(player->framesIn(), 1);
    player->setSpeed(0);
    CountingHost host;
    ContinuousCapture continuous(host);
    QList<QByteArray> played;
    host.onEnded = [&] {
        // The stop from the end handler ends a capture too, but the frame is then no longer
        // running, so only the capture that completed by itself is kept.
        if (continuous.frame().running())
            played << QByteArray(reinterpret_cast<const char *>(continuous.frame().samples().data()) + 1, 4);
    };
    player->setEndHandler([&] { continuous.frame().stop(); });
    continuous.untilStopped(*player);
    QCOMPARE(played.size(), 1);
    // The first sample lies behind the noise, the three bytes in front of the marker and the
    // marker itself.
    QCOMPARE(played.first(), recorded.mid(Noise + 3 + capture::SyncMarkerLength, 4));

    // Without its index the same bytes hold no whole frame.
    QVERIFY(QFile::remove(path + QStringLiteral(".idx")));
    // There is one marker, no later one to close the frame and no earlier frame to give its
    // length, so the recording counts as cut off.
    QVERIFY(!RecordingPlayer::open(path, error));
    QVERIFY2(error.contains(QStringLiteral("обрезана")), qPrintable(error));
}

void TestRecordingPlayer::pauseHolds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    QVERIFY(recordingfiles::write(path, recordingfiles::wholeFrames(2)));
    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    // Without pacing a read returns a full block at once, which makes the expected counts exact.
    player->setSpeed(0);
    seriallink::RxBlock block{};
    QCOMPARE(player->read(block), seriallink::RxBufferSize);

    player->setPaused(true);
    // A paused read gives 0 bytes and moves nothing. The player stays open, so a reader can tell
    // the pause from a lost port.
    for (int n = 0; n < 3; ++n)
        QCOMPARE(player->read(block), 0);
    QCOMPARE(player->position(), qint64(seriallink::RxBufferSize));
    QVERIFY(player->isOpen());

    player->setPaused(false);
    QCOMPARE(player->read(block), seriallink::RxBufferSize);
    QCOMPARE(player->position(), qint64(2 * seriallink::RxBufferSize));
}

void TestRecordingPlayer::timesFollowIndexOrLine_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("ms");

    QTest::newRow("line rate: start") << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("line rate: one second") << QByteArray() << qint64(11520) << qint64(1000);
    // Offset 512 has two times: the read ended at 60 ms and the next capture began there at 100
    // ms.
    const QByteArray index = coveringIndex("C 0 0\nR 256 30\nR 512 60\nC 512 100\nR 700 130\n", TimesFrames);
    QTest::newRow("index: a read's end") << index << qint64(256) << qint64(30);
    QTest::newRow("index: a capture begins after the read") << index << qint64(512) << qint64(100);
    // Offset 300 lies 44 bytes after the read that ended at 256 and 30 ms. At 11520 bytes a second
    // these take 3 ms after integer division, so the time is 33 ms.
    QTest::newRow("index: inside a read, from its start") << index << qint64(300) << qint64(30 + 44 * 1000 / 11520);
}

void TestRecordingPlayer::timesFollowIndexOrLine()
{
    QFETCH(QByteArray, index);
    QFETCH(qint64, offset);
    QFETCH(qint64, ms);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    QVERIFY(recordingfiles::write(path, recordingfiles::wholeFrames(TimesFrames)));
    if (!index.isEmpty())
        QVERIFY(recordingfiles::write(path + QStringLiteral(".idx"), index));
    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    // Makes sure that the index was accepted; one that was left aside would silently give times at
    // the line's rate.
    QCOMPARE(player->hasIndex(), !index.isEmpty());
    QCOMPARE(player->msAt(offset), ms);
}

void TestRecordingPlayer::seekLeadsToTheCaptureThatBeganThen_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("position"); // after the purge that follows; -1: the end

    const QByteArray index = coveringIndex("C 0 0\nR 256 30\nR 512 60\nC 512 100\nR 700 130\n", SeekFrames);
    QTest::newRow("index: the start") << index << qint64(0) << qint64(0);
    // No capture begins at 50 ms, so the seek goes forward to the one at 100 ms, which starts at
    // offset 512.
    QTest::newRow("index: the next capture") << index << qint64(50) << qint64(512);
    QTest::newRow("index: past the last capture") << index << qint64(101) << qint64(-1);
    const qint64 frameBytes = recordingfiles::frame(0).size();
    // Without an index: one byte before the frame's status bytes.
    QTest::newRow("line rate: the second frame") << QByteArray() << qint64(1) << frameBytes - 1;
    // The division rounds down and the 1 ms added carries the time past the second frame's start,
    // so the third is the next to begin.
    QTest::newRow("line rate: the third frame")
        << QByteArray() << frameBytes * 1000 / RecordingPlayer::LineBytesPerSecond + 1 << 2 * frameBytes - 1;
    // At the line's rate 100 seconds are 1152000 bytes, far more than five frames hold.
    QTest::newRow("line rate: past the last whole frame") << QByteArray() << qint64(100'000) << qint64(-1);
}

void TestRecordingPlayer::seekLeadsToTheCaptureThatBeganThen()
{
    QFETCH(QByteArray, index);
    QFETCH(qint64, ms);
    QFETCH(qint64, position);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));
    QVERIFY(recordingfiles::write(path, recordingfiles::wholeFrames(SeekFrames)));
    if (!index.isEmpty())
        QVERIFY(recordingfiles::write(path + QStringLiteral(".idx"), index));
    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    seriallink::RxBlock block{};
    player->setSpeed(0);
    // Moves the player off the start, so that the row expecting position 0 also proves a seek.
    player->read(block); // somewhere else first

    player->seekToMs(ms);
    // The position is checked after the purge because a capture purges its source before it reads,
    // and that is where the seek has to show.
    player->purge();
    QCOMPARE(player->position(), position < 0 ? player->size() : position);
}

// 64 GB, sparse, a frame at the start of every 16 MB: the scan keeps no
// more positions than its limit, and every frame is found again.
void TestRecordingPlayer::framesOfAHugeRecordingFoundInBoundedRoom()
{
    constexpr qint64 Size = qint64(64) << 30;
    constexpr qint64 Apart = qint64(16) << 20;
    // 64 GB divided by 16 MB gives 4096 frames.
    constexpr int Frames = int(Size / Apart);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.raw"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The resize leaves a hole, so only the frames written below take room on the disk.
        QVERIFY(file.resize(Size));
        for (int k = 0; k < Frames; ++k) {
            const QByteArray frame = recordingfiles::frame(k);
            QVERIFY(file.seek(k * Apart));
            QCOMPARE(file.write(frame), frame.size());
        }
    }
    inputfile::InputFile file;
    QVERIFY(file.open(path));
    capture::RecordingFrames frames;
    inputfile::FilePass pass(file);
    for (inputfile::FilePass::Piece piece; pass.next(piece);) {
        // The hole of a piece comes before its bytes. Feeding them in the other order would shift
        // the position of every marker that follows.
        frames.feedZeros(piece.holeBytes);
        frames.feed(piece.bytes);
    }
    QCOMPARE(frames.size(), Size);
    QCOMPARE(frames.markers(), qint64(Frames));
    // The last frame runs to the end, as long as the ones before it.
    QCOMPARE(frames.wholeFrames(), Frames);
    QVERIFY2(frames.positionsHeld() <= capture::RecordingFrames::MaxStretches,
             qPrintable(QString::number(frames.positionsHeld())));
    for (const int k : {1, 2, 1000, 2047, 4000, Frames - 1}) {
        // Starting one byte after frame k - 1 rules that frame out, so the answer must be frame k.
        // For k = 1 the search starts at offset 1 and finds 16777216.
        QCOMPARE(frames.firstFrameFrom(file, (k - 1) * Apart + 1), k * Apart);
        QCOMPARE(frames.lastFrameIn(file, k * Apart - 100, k * Apart + 100), k * Apart);
    }
    QCOMPARE(frames.firstFrameFrom(file, (Frames - 1) * Apart + 1), qint64(-1));

    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    QCOMPARE(player->framesIn(), Frames);
    // The time is 4369066666 ms, which needs 64 bits. Rounded down it stands for a place about 8
    // bytes before frame 3000, so the seek still finds that frame and not the next.
    player->seekToMs(player->msAt(3000 * Apart));
    player->purge();
    QCOMPARE(player->position(), 3000 * Apart - 1);
}

QTEST_GUILESS_MAIN(TestRecordingPlayer)
#include "tst_recordingplayer.moc"
