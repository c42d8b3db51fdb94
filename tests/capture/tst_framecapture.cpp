/*
 * Feeds hand-built 256-byte blocks to a FrameCapture and checks which bytes it stores, when it
 * reports the status bytes and when it ends. The status bytes sit three and two places before a
 * 29-byte marker, and samples start right behind it. begin() opens a capture, scanBlock() takes
 * one block at a time, and endsAfterBlock() tells between blocks whether to stop. Samples fill the
 * array from index 1, so sampleCount() is the next free index and is 1 when nothing is stored.
 * Later tests re-enter the capture from its own marker handler and fill its store completely.
 */
#include "capture/FrameCapture.h"

#include "tests/capture/StreamBlocks.h"

#include <QList>
#include <QTest>

using capture::FrameCapture;
using seriallink::RxBlock;
using namespace streamblocks;

Q_DECLARE_METATYPE(RxBlock)

namespace {

struct Status {
    int jumperByte;
    int buttonByte;
    bool operator==(const Status &) const = default;
};

struct Outcome {
    int blocksScanned = 0;
    // Stays false both when endsAfterBlock() ends the loop and when the blocks run out;
    // `blocksScanned` tells these apart only if a block is left over.
    bool endedAtMarker = false;
    QList<Status> statusUpdates;
};

// Scans the blocks one after another as the capture loop does, without a port.
Outcome scanLikeTheLoop(FrameCapture &capture, const QList<RxBlock> &blocks)
{
    Outcome outcome;
    RxBlock rxBuffer{};
    const FrameCapture::FirstMarkerHandler record = [&outcome](std::uint8_t jumper, std::uint8_t button) {
        outcome.statusUpdates.append({jumper, button});
    };
    capture.begin();
    for (const RxBlock &block : blocks) {
        rxBuffer = block;
        ++outcome.blocksScanned;
        if (capture.scanBlock(rxBuffer, record) == FrameCapture::BlockEnd::FrameComplete) {
            outcome.endedAtMarker = true;
            break;
        }
        if (capture.endsAfterBlock())
            break;
    }
    return outcome;
}

QByteArray storedSamples(const FrameCapture &capture)
{
    // Skips index 0, which holds no sample, and makes a deep copy that outlives the next capture.
    // The count must be at least 1: QByteArray takes a negative size to mean a NUL-terminated
    // string.
    return QByteArray(reinterpret_cast<const char *>(capture.samples().data()) + 1, capture.sampleCount() - 1);
}

RxBlock blockWithHead(int seed, int markerStart, std::uint8_t jumper = 0x81, std::uint8_t button = 0xF1)
{
    RxBlock block = fillerBlock(seed);
    placeFrameHead(block, markerStart, jumper, button);
    return block;
}

} // namespace

class TestFrameCapture : public QObject {
    Q_OBJECT

private slots:
    void scansBlocks_data();
    void scansBlocks();
    void scansOnlyWhatTheReadDelivered_data();
    void scansOnlyWhatTheReadDelivered();
    void laterMarkerKeepsTheFirstStatus();
    void samplesAreZeroBeforeTheFirstCapture();
    void nestedCaptureThatCompletesEndsTheOuterAtOnce();
    void outerCaptureGoesOnWithTheBufferTheNestedOneLeft();
    void samplesStayWithinTheirRoom();
    void laterMarkerStillEndsAFullStore();
};

void TestFrameCapture::scansBlocks_data()
{
    QTest::addColumn<QList<RxBlock>>("blocks");
    QTest::addColumn<bool>("synced");
    QTest::addColumn<QList<int>>("status"); // jumper, button; empty: no marker found
    QTest::addColumn<int>("blocksScanned");
    QTest::addColumn<bool>("endedAtMarker");
    QTest::addColumn<QByteArray>("samples");

    {
        // 4 is the earliest start that is found: the status bytes then lie at 1 and 2, and
        // position 0 of a block is not used. Samples run from 4 + 29 = 33 to 255, 223 of them.
        const RxBlock b = blockWithHead(1, 4, 0x81, 0xF1);
        QTest::newRow("marker at 4: found, status at 1 and 2, first sample 33")
            << QList<RxBlock>{b} << true << QList<int>{0x81, 0xF1} << 1 << false << bytes(b, 33, 255);
    }
    {
        RxBlock b = fillerBlock(2);
        placeMarkerPart(b, 3);
        QTest::newRow("marker at 3: not found")
            << QList<RxBlock>{b} << false << QList<int>{} << 1 << false << QByteArray();
    }
    {
        const RxBlock b = blockWithHead(3, 226, 0x12, 0x34);
        QTest::newRow("marker at 226: found, first sample 255")
            << QList<RxBlock>{b} << true << QList<int>{0x12, 0x34} << 1 << false << bytes(b, 255, 255);
    }
    {
        // 227 + 29 = 256 lies outside the block. A marker is found only with at least one sample
        // behind it in the same block, which 226 just allows.
        const RxBlock b = blockWithHead(4, 227);
        QTest::newRow("marker at 227 ending at 255: not found")
            << QList<RxBlock>{b} << false << QList<int>{} << 1 << false << QByteArray();
    }
    {
        // Marker bytes 0 to 15 fill indices 240 to 255 and bytes 16 to 28 open the next block. The
        // status bytes are in place at 240 - 3 and 240 - 2, so the split alone keeps the marker
        // from being found.
        RxBlock first = fillerBlock(5);
        first[237] = 0x81;
        first[238] = 0xF1;
        placeMarkerPart(first, 240, 0, 15);
        RxBlock second = fillerBlock(6);
        placeMarkerPart(second, 0, 16, 28);
        QTest::newRow("marker split over two blocks: not found")
            << QList<RxBlock>{first, second} << false << QList<int>{} << 2 << false << QByteArray();
    }
    {
        const RxBlock b1 = blockWithHead(7, 4);
        const RxBlock b2 = fillerBlock(8);
        const RxBlock b3 = fillerBlock(9);
        // Must stay unscanned: the 733 samples of the first three blocks already end the capture.
        const RxBlock b4 = blockWithHead(10, 100);
        QTest::newRow("223 + 255 + 255 samples, then the end after the block")
            << QList<RxBlock>{b1, b2, b3, b4} << true << QList<int>{0x81, 0xF1} << 3 << false
            << bytes(b1, 33, 255) + bytes(b2, 1, 255) + bytes(b3, 1, 255);
    }
    {
        const RxBlock b1 = blockWithHead(11, 4);
        const RxBlock b2 = fillerBlock(12);
        // This marker spans 36 to 64, and its bytes are stored before the match is complete, so
        // the samples end with the next frame's head: 223 + 255 + 64 = 542.
        const RxBlock b3 = blockWithHead(13, 36, 0x00, 0x00);
        QTest::newRow("next frame's marker at 36 of the third block: 542 samples")
            << QList<RxBlock>{b1, b2, b3} << true << QList<int>{0x81, 0xF1} << 3 << true
            << bytes(b1, 33, 255) + bytes(b2, 1, 255) + bytes(b3, 1, 64);
    }
    {
        // First marker at 15: 212 + 255 samples, so the later marker at 4 of
        // the third block meets a sample count of 500.
        const RxBlock b1 = blockWithHead(14, 15);
        const RxBlock b2 = fillerBlock(15);
        const RxBlock b3 = blockWithHead(16, 4, 0x00, 0x00);
        QTest::newRow("later marker with sample count 500: stored like any bytes")
            << QList<RxBlock>{b1, b2, b3} << true << QList<int>{0x81, 0xF1} << 3 << false
            << bytes(b1, 44, 255) + bytes(b2, 1, 255) + bytes(b3, 1, 255);
    }
    {
        // One byte sooner than in the row above: 213 + 255 samples and indices 1 to 32 of the
        // third block make 500 stored, a count of 501. That one sample more lets the later marker
        // end the frame.
        const RxBlock b1 = blockWithHead(17, 14);
        const RxBlock b2 = fillerBlock(18);
        const RxBlock b3 = blockWithHead(19, 4, 0x00, 0x00);
        QTest::newRow("later marker with sample count 501: ends, next byte not stored")
            << QList<RxBlock>{b1, b2, b3} << true << QList<int>{0x81, 0xF1} << 3 << true
            << bytes(b1, 43, 255) + bytes(b2, 1, 255) + bytes(b3, 1, 32);
    }
    {
        // What a 100-byte first read leaves behind the FFh fill.
        RxBlock b = fillerBlock(20);
        placeFrameHead(b, 4, 0x01, 0x02);
        for (int i = 100; i < 256; ++i)
            b[std::size_t(i)] = 0xFF;
        QTest::newRow("100-byte read: the rest is stored as FFh")
            << QList<RxBlock>{b} << true << QList<int>{0x01, 0x02} << 1 << false
            << bytes(b, 33, 99) + QByteArray(156, char(0xFF));
    }
    {
        // The same marker, ending at 78, comes with each block. In the second block the count
        // there is 177 + 78 + 1 = 256, too low to end; in the third it is 177 + 255 + 78 + 1 =
        // 511.
        const RxBlock stale = blockWithHead(21, 50);
        QTest::newRow("a stalled stream completes the frame with the stale block")
            << QList<RxBlock>{stale, stale, stale, stale} << true << QList<int>{0x81, 0xF1} << 3 << true
            << bytes(stale, 79, 255) + bytes(stale, 1, 255) + bytes(stale, 1, 78);
    }
}

void TestFrameCapture::scansBlocks()
{
    QFETCH(QList<RxBlock>, blocks);
    QFETCH(bool, synced);
    QFETCH(QList<int>, status);
    QFETCH(int, blocksScanned);
    QFETCH(bool, endedAtMarker);
    QFETCH(QByteArray, samples);

    FrameCapture capture;
    const Outcome outcome = scanLikeTheLoop(capture, blocks);

    QCOMPARE(capture.synced(), synced);
    QList<Status> expectedStatus;
    if (!status.isEmpty())
        expectedStatus.append({status[0], status[1]});
    QCOMPARE(outcome.statusUpdates, expectedStatus);
    QCOMPARE(outcome.blocksScanned, blocksScanned);
    QCOMPARE(outcome.endedAtMarker, endedAtMarker);
    QCOMPARE(capture.sampleCount(), samples.size() + 1);
    QCOMPARE(storedSamples(capture), samples);
    // Neither way of ending turns running() off by itself.
    QVERIFY(capture.running());
}

void TestFrameCapture::scansOnlyWhatTheReadDelivered_data()
{
    QTest::addColumn<int>("delivered");
    QTest::addColumn<int>("markerStart");
    QTest::addColumn<int>("samples"); // stored; -1: no marker found
    // The marker at 4 ends at 32, so a read of more than 33 bytes gives that many less 33 samples:
    // 100 gives 67. With 33 bytes the marker is whole but has no sample, which counts as not
    // found.
    QTest::newRow("whole block") << 256 << 4 << 223;
    QTest::newRow("100 bytes") << 100 << 4 << 67;
    QTest::newRow("marker and its first sample") << 34 << 4 << 1;
    QTest::newRow("marker without a sample") << 33 << 4 << -1;
    QTest::newRow("marker cut short") << 32 << 4 << -1;
    QTest::newRow("position 0 only") << 1 << 4 << -1;
    QTest::newRow("nothing") << 0 << 4 << -1;
}

// The bytes behind what a read delivered are older (or a fill): a marker
// there is not found again, and none of them becomes a sample.
void TestFrameCapture::scansOnlyWhatTheReadDelivered()
{
    QFETCH(int, delivered);
    QFETCH(int, markerStart);
    QFETCH(int, samples);
    const RxBlock block = blockWithHead(1, markerStart);
    FrameCapture capture;
    capture.begin();
    int statusUpdates = 0;
    capture.scanBlock(block, delivered, [&](std::uint8_t, std::uint8_t) { ++statusUpdates; });

    QCOMPARE(capture.synced(), samples >= 0);
    QCOMPARE(statusUpdates, samples >= 0 ? 1 : 0);
    // The fixed start at 33 fits because each row puts the marker at 4; another `markerStart`
    // would need `markerStart` + 29 here.
    QCOMPARE(storedSamples(capture), samples > 0 ? bytes(block, 33, 32 + samples) : QByteArray());
}

void TestFrameCapture::laterMarkerKeepsTheFirstStatus()
{
    FrameCapture capture;
    // A first marker at 15 brings the third block's marker to a count of 500, so the capture scans
    // on past it, and the handler must still have run just once.
    const Outcome outcome =
        scanLikeTheLoop(capture, {blockWithHead(1, 15, 0x55, 0x0A), fillerBlock(2), blockWithHead(3, 4, 0xAA, 0x05)});
    QCOMPARE(outcome.statusUpdates, (QList<Status>{{0x55, 0x0A}}));
}

void TestFrameCapture::samplesAreZeroBeforeTheFirstCapture()
{
    const FrameCapture capture;
    QCOMPARE(capture.sampleCount(), 1);
    QVERIFY(!capture.running());
    QVERIFY(!capture.synced());
    for (std::uint8_t sample : capture.samples())
        QCOMPARE(sample, std::uint8_t(0));

    // Slots a capture does not reach keep what an earlier capture left.
    FrameCapture reused;
    scanLikeTheLoop(reused, {blockWithHead(1, 4), fillerBlock(2), fillerBlock(3)});
    const QByteArray earlier = storedSamples(reused);
    scanLikeTheLoop(reused, {blockWithHead(4, 100)});
    QCOMPARE(reused.sampleCount(), 156 - 28);
    // The marker at 100 leaves indices 129 to 255 as samples, 127 in all. The 733 - 127 = 606
    // slots behind them must still hold the first capture's bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reused.samples().data()) + 1 + 127, 733 - 127),
             earlier.mid(127));
}

// The handler lets events run, and a Start pressed meanwhile runs a whole
// capture on the same state and buffer before the outer one resumes.
void TestFrameCapture::nestedCaptureThatCompletesEndsTheOuterAtOnce()
{
    FrameCapture capture;
    RxBlock rxBuffer = blockWithHead(1, 4, 0x11, 0x22);
    const QList<RxBlock> innerStream{blockWithHead(2, 60, 0x33, 0x44), fillerBlock(3), fillerBlock(4)};
    QList<Status> statusUpdates;

    const FrameCapture::FirstMarkerHandler inner = [&](std::uint8_t j, std::uint8_t b) {
        statusUpdates.append({j, b});
    };
    const FrameCapture::FirstMarkerHandler outer = [&](std::uint8_t j, std::uint8_t b) {
        // Recorded before the nested capture starts, so the outer status comes first in the list.
        statusUpdates.append({j, b});
        capture.begin();
        for (const RxBlock &block : innerStream) {
            rxBuffer = block;
            if (capture.scanBlock(rxBuffer, inner) == FrameCapture::BlockEnd::FrameComplete || capture.endsAfterBlock())
                break;
        }
    };

    capture.begin();
    // The outer scan reports FrameComplete without having met a later marker itself, because the
    // nested capture finished on the shared state. It must add nothing to the inner 167 + 255 +
    // 255 = 677 samples.
    QCOMPARE(capture.scanBlock(rxBuffer, outer), FrameCapture::BlockEnd::FrameComplete);

    const QByteArray innerSamples =
        bytes(innerStream[0], 89, 255) + bytes(innerStream[1], 1, 255) + bytes(innerStream[2], 1, 255);
    QCOMPARE(statusUpdates, (QList<Status>{{0x11, 0x22}, {0x33, 0x44}}));
    QCOMPARE(capture.sampleCount(), innerSamples.size() + 1);
    QCOMPARE(storedSamples(capture), innerSamples);
    QVERIFY(capture.synced());
}

void TestFrameCapture::outerCaptureGoesOnWithTheBufferTheNestedOneLeft()
{
    FrameCapture capture;
    RxBlock rxBuffer = blockWithHead(1, 4);
    const RxBlock innerBlock = blockWithHead(2, 10, 0x33, 0x44);

    const FrameCapture::FirstMarkerHandler outer = [&](std::uint8_t, std::uint8_t) {
        // A nested capture stopped after its first block.
        capture.begin();
        // scanBlock() reads the caller's buffer in place, so the outer scan sees this replacement
        // as soon as the handler returns.
        rxBuffer = innerBlock;
        capture.scanBlock(rxBuffer, {});
        capture.stop();
    };

    capture.begin();
    QCOMPARE(capture.scanBlock(rxBuffer, outer), FrameCapture::BlockEnd::Scanned);

    // The inner capture stored indices 39 to 255 of its block; the outer one
    // resumes at its position 33 and stores the rest of that same block.
    const QByteArray expected = bytes(innerBlock, 39, 255) + bytes(innerBlock, 33, 255);
    QCOMPARE(storedSamples(capture), expected);
    QCOMPARE(capture.sampleCount(), 217 + 223 + 1);
    // A count of 441 is below the 479 with which a capture in scansBlocks() goes on to its third
    // block; here the outer capture ends all the same, after the nested stop().
    QVERIFY(capture.endsAfterBlock());
}

void TestFrameCapture::samplesStayWithinTheirRoom()
{
    // Puts the guard behind the capture, so that a write running past the capture's end would
    // change the 0x5A fill.
    struct Guarded {
        FrameCapture capture;
        std::array<std::uint8_t, 512> guard;
    } fixture;
    fixture.guard.fill(0x5A);
    fixture.capture.begin();
    // With the count set to 2040 the next sample goes to slot 2040, and the capture stores a block
    // that holds no marker.
    fixture.capture.setSamples(fixture.capture.samples(), 2040); // deep in a frame

    const RxBlock block = fillerBlock(1);
    QCOMPARE(fixture.capture.scanBlock(block, {}), FrameCapture::BlockEnd::Scanned);

    QCOMPARE(fixture.capture.sampleCount(), capture::SampleRoom + 1);
    // Index 1 of the block lands in slot 2040, hence the offset of 2039. The check suits a
    // SampleRoom from 2040 to 2294: below that the loop is empty, above it one block cannot fill
    // the store.
    for (int index = 2040; index <= capture::SampleRoom; ++index)
        QCOMPARE(fixture.capture.samples()[std::size_t(index)], block[std::size_t(index - 2039)]);
    for (std::uint8_t byte : fixture.guard)
        QCOMPARE(byte, std::uint8_t(0x5A));
    QVERIFY(fixture.capture.endsAfterBlock());

    // Further blocks store nothing more.
    const capture::SampleArray full = fixture.capture.samples();
    fixture.capture.scanBlock(fillerBlock(2), {});
    QCOMPARE(fixture.capture.sampleCount(), capture::SampleRoom + 1);
    QVERIFY(fixture.capture.samples() == full);
}

void TestFrameCapture::laterMarkerStillEndsAFullStore()
{
    FrameCapture capture;
    capture.begin();
    capture.setSamples(capture.samples(), capture::SampleRoom + 1); // every slot stored
    // A full store takes no more bytes, yet the scan must go on matching markers, or the end of
    // the frame would pass unnoticed.
    QCOMPARE(capture.scanBlock(blockWithHead(1, 100), {}), FrameCapture::BlockEnd::FrameComplete);
    QCOMPARE(capture.sampleCount(), capture::SampleRoom + 1);
}

QTEST_GUILESS_MAIN(TestFrameCapture)
#include "tst_framecapture.moc"
