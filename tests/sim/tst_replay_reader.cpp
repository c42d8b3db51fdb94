// The replay's reader without files: a recording fed block after block gives
// the same part to play and the same frames as cutting it whole, whatever the
// blocks, and holds no more than a block and a marker's length.
#include "sim/AnalyzerStream.h"
#include "sim/FramePieces.h"
#include "sim/RecordingScan.h"

#include <QtTest>

using namespace sim;

namespace {

QByteArray frames(int count, int samples = 512)
{
    StreamSettings settings;
    settings.samplesPerFrame = samples;
    AnalyzerStream stream(settings);
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += stream.nextFrame(i * 0.5);
    return bytes;
}

// The part to play, cut from the whole recording at once.
QByteArray playedPart(const QByteArray &recording)
{
    const QByteArray marker = AnalyzerStream::syncMarker();
    const qsizetype first = recording.indexOf(marker, AnalyzerStream::StatusLength);
    const qsizetype last = recording.lastIndexOf(marker);
    if (first < 0 || last <= first)
        return recording;
    return recording.mid(first - 3, last - first);
}

// Where frames start in a pass over `played`: its start, and the status
// bytes before each marker that has room for them.
QList<qsizetype> frameStarts(const QByteArray &played)
{
    QList<qsizetype> starts{0};
    const QByteArray marker = AnalyzerStream::syncMarker();
    for (qsizetype at = played.indexOf(marker, 4); at >= 0; at = played.indexOf(marker, at + 1))
        starts << at - 3;
    return starts;
}

} // namespace

class ReplayReaderTest : public QObject {
    Q_OBJECT

private slots:
    void cutsLikeTheWholeRecording_data();
    void cutsLikeTheWholeRecording();
    void holesCountAsZeros();
};

void ReplayReaderTest::cutsLikeTheWholeRecording_data()
{
    QTest::addColumn<QByteArray>("recording");
    QTest::addColumn<bool>("hasMarker");
    const QByteArray marker = AnalyzerStream::syncMarker();
    QTest::newRow("frames between stray bytes") << "\x81\x00" + frames(4) + frames(1).left(100) << true;
    QTest::newRow("whole frames only") << frames(3) << true;
    QTest::newRow("short frames") << frames(40, 1) << true;
    QTest::newRow("one marker: as it is") << frames(1) << true;
    QTest::newRow("part of one frame: as it is") << frames(1).mid(2, 200) << true;
    QTest::newRow("marker without status bytes first") << marker + frames(3) << true;
    QTest::newRow("marker one byte in") << "\x01" + marker + QByteArray(20, '\x40') + frames(2) << true;
    QTest::newRow("no marker") << QByteArray(5000, '\x03') << false;
    QTest::newRow("a marker short of one byte") << marker.left(28) + frames(1).mid(40) << false;
    QTest::newRow("one byte") << QByteArray("\x03") << false;
}

void ReplayReaderTest::cutsLikeTheWholeRecording()
{
    QFETCH(QByteArray, recording);
    QFETCH(bool, hasMarker);
    const QByteArray played = playedPart(recording);
    const QList<qsizetype> starts = frameStarts(played);
    for (const qsizetype blockSize : {1, 2, 3, 28, 29, 31, 32, 33, 544, 4096}) {
        const QString block = QStringLiteral("block size %1").arg(blockSize);
        RecordingScan scan;
        for (qsizetype at = 0; at < recording.size(); at += blockSize)
            scan.feed(QByteArrayView(recording).sliced(at, std::min(blockSize, recording.size() - at)));
        QCOMPARE(scan.size(), qint64(recording.size()));
        QVERIFY2(scan.hasMarker() == hasMarker, qPrintable(block));
        QCOMPARE(recording.mid(scan.playBegin(), scan.playEnd() - scan.playBegin()), played);

        // Two passes: each gives the part whole, cut where frames start, in
        // pieces no longer than a block and a marker's length.
        FramePieces pieces;
        for (int pass = 0; pass < 2; ++pass) {
            QByteArray joined;
            QList<qsizetype> flagged;
            const auto take = [&] {
                while (pieces.hasPiece()) {
                    const StreamPiece piece = pieces.takePiece();
                    QVERIFY(!piece.bytes.isEmpty());
                    QVERIFY2(piece.bytes.size() <= blockSize + 31, qPrintable(block));
                    if (piece.startsFrame)
                        flagged << joined.size();
                    joined += piece.bytes;
                }
            };
            for (qsizetype at = 0; at < played.size(); at += blockSize) {
                pieces.feed(QByteArrayView(played).sliced(at, std::min(blockSize, played.size() - at)));
                take();
            }
            pieces.endPass();
            take();
            QVERIFY2(joined == played, qPrintable(block));
            QVERIFY2(flagged == starts, qPrintable(block));
        }
    }
}

void ReplayReaderTest::holesCountAsZeros()
{
    // A marker cut by a hole is no marker; the frames on either side are.
    const QByteArray before = frames(2) + AnalyzerStream::syncMarker().left(10);
    const QByteArray after = AnalyzerStream::syncMarker().mid(10) + frames(3);
    const qint64 hole = 1 << 30;
    RecordingScan scan;
    scan.feed(before);
    scan.feedZeros(hole);
    scan.feed(after);
    QCOMPARE(scan.size(), before.size() + hole + after.size());
    QVERIFY(scan.hasMarker());
    QCOMPARE(scan.playBegin(), qint64(0));
    // Up to the last frame's status bytes after the hole.
    QCOMPARE(scan.playEnd(), before.size() + hole + after.size() - frames(1).size());
}

QTEST_GUILESS_MAIN(ReplayReaderTest)
#include "tst_replay_reader.moc"
