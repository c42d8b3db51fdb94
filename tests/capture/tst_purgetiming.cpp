/*
 * Feeds simulated captures to a PurgeTiming and checks when it wants the next purge, the aim being
 * a first marker placed so that the capture can end at the one after it. feed() builds a byte
 * stream with two markers, then calls purged(), blockRead() for each block and captureEnded(), in
 * that order; planNextPurge() is asked afterwards. Times are nanoseconds on an invented clock. A
 * plan needs two captures that agree on the frame length, so the tests of a plan first feed one at
 * 0 and one at 1000 ms.
 */
#include "capture/PurgeTiming.h"

#include <QTest>

#include <optional>

using capture::PurgeTiming;
using seriallink::RxBlock;
using seriallink::RxBufferSize;

namespace {

constexpr qint64 Ms = 1'000'000;
// 100 µs a byte (10 000 B/s): round figures, close to the line's 86.8 µs.
constexpr qint64 ByteNs = 100'000;
constexpr int FrameLength = 544;

// One capture as the port delivers it: purged at purgeNs, the first marker
// `firstMarker` bytes after the purge and the next one a frame later, read in
// whole blocks that complete as their last byte arrives, until the block that
// holds the second marker.
struct CaptureRun {
    // Tests fill this struct by position, as in CaptureRun{*purgeNs, firstMarker}, so the first
    // two fields must keep their order.
    qint64 purgeNs = 0;
    int firstMarker = 50;
    int frameLength = FrameLength;
    qint64 byteNs = ByteNs;
    int shortReadAt = -1; // the block whose read comes back with 200 bytes
};

void placeMarker(QByteArray &stream, int at)
{
    for (int k = 0; k < 29; ++k)
        stream[at + k] = char(0x03 + k);
}

void feed(PurgeTiming &timing, const CaptureRun &run)
{
    const int secondMarker = run.firstMarker + run.frameLength;
    // By default the second marker starts at 50 + 544 = 594 and ends at 622, and 622 / 256 + 1
    // makes 3 blocks. This also keeps both placeMarker() calls inside the stream.
    const int blocks = (secondMarker + 28) / RxBufferSize + 1; // up to the second marker's end
    // 0x55 is not among the marker's values 0x03 to 0x1F, so the filler cannot form a marker.
    QByteArray stream(blocks * RxBufferSize, char(0x55));
    placeMarker(stream, run.firstMarker);
    placeMarker(stream, secondMarker);

    timing.purged(run.purgeNs);
    for (int m = 0; m < blocks; ++m) {
        RxBlock block{};
        std::copy_n(stream.constData() + m * RxBufferSize, RxBufferSize, block.begin());
        const qint64 doneNs = run.purgeNs + run.byteNs * RxBufferSize * (m + 1);
        timing.blockRead(doneNs, block, m == run.shortReadAt ? 200 : RxBufferSize);
    }
    timing.captureEnded();
}

// Where the marker after the second one of `run` arrives.
qint64 markerAfter(const CaptureRun &run)
{
    const int secondMarker = run.firstMarker + run.frameLength;
    // The + 1 is the marker's first byte, which has arrived only when its byte time is over. A
    // default run purged at 1000 ms gives 594 + 1 + 544 = 1139 bytes, or 1113.9 ms.
    return run.purgeNs + run.byteNs * (secondMarker + 1 + run.frameLength);
}

} // namespace

Q_DECLARE_METATYPE(CaptureRun)

class TestPurgeTiming : public QObject {
    Q_OBJECT

private slots:
    void captureRules_data();
    void captureRules();
    void offsetWindow_data();
    void offsetWindow();
    void untimedUntilTheSpacingIsKnown_data();
    void untimedUntilTheSpacingIsKnown();
    void purgePutsTheNextMarkerMidWindow();
    void latePurge_data();
    void latePurge();
    void timedCaptureJudgedByItsMarker_data();
    void timedCaptureJudgedByItsMarker();
    void latePurgesArePlannedEarlier();
    void forgetStartsOver();
};

void TestPurgeTiming::captureRules_data()
{
    QTest::addColumn<int>("firstMarker");
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<bool>("endsAtNext");
    QTest::newRow("earliest found start") << 4 << 544 << true;
    QTest::newRow("index 3: not found") << 3 << 544 << false;
    // 194 + 544 = 738 is index 226 of the third block, the last start that is found there; 195
    // makes it 227. Frames of 600 bytes reach the same limit from 138.
    QTest::newRow("last start whose next marker is found") << 194 << 544 << true;
    QTest::newRow("next marker ends at index 255") << 195 << 544 << false;
    QTest::newRow("index 226: next one straddles") << 226 << 544 << false;
    QTest::newRow("index 227: not found") << 227 << 544 << false;
    QTest::newRow("second block") << 300 << 544 << false;
    QTest::newRow("600-byte frames") << 138 << 600 << true;
    QTest::newRow("600-byte frames, straddling") << 139 << 600 << false;
    // The next marker ends at 378, with only 177 + 122 = 299 samples stored.
    QTest::newRow("short frames: too few samples") << 50 << 300 << false;
    QTest::newRow("long frames: the block count ends first") << 50 << 1000 << false;
}

void TestPurgeTiming::captureRules()
{
    QFETCH(int, firstMarker);
    QFETCH(int, frameLength);
    QFETCH(bool, endsAtNext);
    QCOMPARE(PurgeTiming::endsAtNextMarker(firstMarker, frameLength), endsAtNext);
}

void TestPurgeTiming::offsetWindow_data()
{
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("km40sim's 544 bytes") << 544 << 4 << 194;
    QTest::newRow("600 bytes") << 600 << 4 << 138;
    // A marker at 226 leaves 1 + 255 + 255 = 511 samples after three blocks, and the next one, at
    // 994, is index 226 of the fourth. One byte sooner there are 512 samples and the window is
    // already closed; one byte later the marker is not found.
    QTest::newRow("768 bytes: the block count ends first unless late") << 768 << 226 << 226;
    QTest::newRow("300 bytes") << 300 << 0 << -1;
}

void TestPurgeTiming::offsetWindow()
{
    QFETCH(int, frameLength);
    QFETCH(int, first);
    QFETCH(int, last);
    const PurgeTiming::OffsetWindow window = PurgeTiming::offsetWindow(frameLength);
    // A row marks an empty window by `last` below `first`; those numbers themselves are not
    // compared.
    if (last < first) {
        QVERIFY(window.isEmpty());
        return;
    }
    QCOMPARE(window.first, first);
    QCOMPARE(window.last, last);
}

void TestPurgeTiming::untimedUntilTheSpacingIsKnown_data()
{
    QTest::addColumn<CaptureRun>("second");
    QTest::addColumn<bool>("timed");
    CaptureRun run;
    run.purgeNs = 1000 * Ms;
    QTest::newRow("same frame length twice") << run << true;
    CaptureRun longer = run;
    longer.frameLength = 600;
    QTest::newRow("frame length changed") << longer << false;
    CaptureRun shortRead = run;
    shortRead.shortReadAt = 1;
    QTest::newRow("a short read") << shortRead << false;
    CaptureRun tenTimes = run;
    // Half of the 190-byte window at 8.68 µs a byte is about 0.82 ms; at 2.17 µs it shrinks to
    // 0.21 ms, and no plan is made.
    tenTimes.byteNs = 8'680; // ten times the line's rate: the window is ±0.8 ms wide
    QTest::newRow("ten times the line's rate") << tenTimes << true;
    CaptureRun fast = run;
    fast.byteNs = 2'170; // forty times: ±0.2 ms
    QTest::newRow("too fast for a timer") << fast << false;
    CaptureRun faster = run;
    faster.byteNs = 17'360; // five times the line's rate
    QTest::newRow("five times the line's rate") << faster << true;
}

void TestPurgeTiming::untimedUntilTheSpacingIsKnown()
{
    QFETCH(CaptureRun, second);
    QFETCH(bool, timed);
    PurgeTiming timing;
    QVERIFY(!timing.planNextPurge(0));

    // The first run shares the row's byte time but has 544-byte frames and whole reads, so a
    // changed length or a short read shows up in the second run alone.
    CaptureRun first = second;
    first.purgeNs = 0;
    first.shortReadAt = -1;
    first.frameLength = FrameLength;
    feed(timing, first);
    QVERIFY(!timing.planNextPurge(first.purgeNs + 100 * Ms));

    feed(timing, second);
    // Right after the second capture's last block.
    QCOMPARE(timing.planNextPurge(second.purgeNs + 800 * second.byteNs).has_value(), timed);
}

void TestPurgeTiming::purgePutsTheNextMarkerMidWindow()
{
    PurgeTiming timing;
    feed(timing, CaptureRun{0});
    const CaptureRun second{1000 * Ms};
    feed(timing, second);
    QCOMPARE(timing.frameLength(), FrameLength);
    QCOMPARE(timing.byteNs(), double(ByteNs));

    // The window of 544-byte frames is 4..194: aim at 99 bytes before the marker.
    const qint64 expected = markerAfter(second) - 99 * ByteNs;
    QCOMPARE(expected, 1104 * Ms);
    QCOMPARE(timing.planNextPurge(second.purgeNs + 80 * Ms), std::optional<qint64>(expected));
}

void TestPurgeTiming::latePurge_data()
{
    QTest::addColumn<qint64>("nowNs");
    QTest::addColumn<qint64>("purgeNs");
    // The next marker arrives at 1113.9 ms; the aim is 1104 ms.
    QTest::newRow("early: wait") << 1090 * Ms << 1104 * Ms;
    QTest::newRow("on time") << 1104 * Ms << 1104 * Ms;
    QTest::newRow("late, marker still 94 bytes in: at once") << 1104 * Ms + 500'000 << 1104 * Ms + 500'000;
    // 1113.9 - 1109.9 = 4 ms, or 40 bytes. That is still inside 4 to 194 but too close to its
    // early edge for a purge at once, so the plan moves on by one frame of 54.4 ms, to 1158.4 ms.
    QTest::newRow("late, marker only 40 bytes in: the frame after") << 1109900'000LL << 1104 * Ms + 54'400'000;
}

void TestPurgeTiming::latePurge()
{
    QFETCH(qint64, nowNs);
    QFETCH(qint64, purgeNs);
    PurgeTiming timing;
    feed(timing, CaptureRun{0});
    feed(timing, CaptureRun{1000 * Ms});
    QCOMPARE(timing.planNextPurge(nowNs), std::optional<qint64>(purgeNs));
}

void TestPurgeTiming::timedCaptureJudgedByItsMarker_data()
{
    QTest::addColumn<int>("firstMarker");
    QTest::addColumn<bool>("stillTimed");
    QTest::addColumn<qint64>("nextAimBytes");
    QTest::newRow("where aimed") << 99 << true << qint64(99);
    // Half of the error is corrected: a marker 20 bytes late lowers the aim from 99 to 89 bytes
    // before the next marker, so that purge comes later.
    QTest::newRow("20 bytes later: aim 10 earlier") << 119 << true << qint64(89);
    QTest::newRow("20 bytes sooner: aim 10 later") << 79 << true << qint64(109);
    // 220 is past the window's end at 194, so the timing is dropped, while a marker in the second
    // block, as in the next row, restarts it with the middle aim of 99.
    QTest::newRow("out of the window: untimed again") << 220 << false << qint64(0);
    QTest::newRow("in the second block: timed anew from this capture") << 300 << true << qint64(99);
}

void TestPurgeTiming::timedCaptureJudgedByItsMarker()
{
    QFETCH(int, firstMarker);
    QFETCH(bool, stillTimed);
    QFETCH(qint64, nextAimBytes);
    PurgeTiming timing;
    feed(timing, CaptureRun{0});
    feed(timing, CaptureRun{1000 * Ms});
    const std::optional<qint64> purgeNs = timing.planNextPurge(1080 * Ms);
    QVERIFY(purgeNs);

    // The purge happens exactly as planned; `firstMarker` alone says how far the marker strays
    // from the expected 99 bytes.
    CaptureRun timed{*purgeNs, firstMarker};
    feed(timing, timed);
    const qint64 nowNs = timed.purgeNs + 80 * Ms;
    const std::optional<qint64> next = timing.planNextPurge(nowNs);
    QCOMPARE(next.has_value(), stillTimed);
    if (stillTimed)
        QCOMPARE(*next, markerAfter(timed) - nextAimBytes * ByteNs);
}

void TestPurgeTiming::latePurgesArePlannedEarlier()
{
    PurgeTiming timing;
    feed(timing, CaptureRun{0});
    feed(timing, CaptureRun{1000 * Ms});
    const std::optional<qint64> purgeNs = timing.planNextPurge(1080 * Ms);
    QVERIFY(purgeNs);

    // Purged 1 ms (10 bytes) late; the marker stands where that puts it.
    const CaptureRun late{*purgeNs + Ms, 89};
    feed(timing, late);
    // A quarter of the lateness is planned in advance from now on.
    QCOMPARE(timing.planNextPurge(late.purgeNs + 80 * Ms),
             std::optional<qint64>(markerAfter(late) - 99 * ByteNs - Ms / 4));
}

void TestPurgeTiming::forgetStartsOver()
{
    PurgeTiming timing;
    feed(timing, CaptureRun{0});
    feed(timing, CaptureRun{1000 * Ms});
    QVERIFY(timing.isTiming());
    timing.forget();
    QVERIFY(!timing.isTiming());
    // One capture is again too few for a plan, even with the same spacing as before forget().
    feed(timing, CaptureRun{2000 * Ms});
    QVERIFY(!timing.planNextPurge(2080 * Ms));
}

QTEST_MAIN(TestPurgeTiming)
#include "tst_purgetiming.moc"
