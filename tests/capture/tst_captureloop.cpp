#include "capture/CaptureLoop.h"

#include "tests/capture/StreamBlocks.h"
#include "tests/support/CpuClock.h"
#include "tests/support/OpenedPort.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using capture::FrameCapture;
using seriallink::RxBlock;
using namespace streamblocks;

namespace {

QByteArray storedSamples(const FrameCapture &capture)
{
    return QByteArray(reinterpret_cast<const char *>(capture.samples().data()) + 1, capture.sampleCount() - 1);
}

RxBlock blockWithHead(int seed, int markerStart, std::uint8_t jumper, std::uint8_t button)
{
    RxBlock block = fillerBlock(seed);
    placeFrameHead(block, markerStart, jumper, button);
    return block;
}

// A capture's observer made of callbacks, each test setting what it needs.
struct CallbackObserver : capture::CaptureObserver {
    std::function<void()> onPump;
    std::function<void(std::uint8_t, std::uint8_t)> onFirstMarker;

    void pumpEvents() override
    {
        if (onPump)
            onPump();
    }
    void firstMarker(std::uint8_t jumperByte, std::uint8_t buttonByte) override
    {
        if (onFirstMarker)
            onFirstMarker(jumperByte, buttonByte);
    }
};

struct StatusUpdate {
    int jumperByte;
    int buttonByte;
    bool operator==(const StatusUpdate &) const = default;
};

} // namespace

// The capture over a real pseudo-terminal: the test plays the receiver on the
// master side, the capture reads the slave through the program's port.
class TestCaptureLoop : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capturesAFrameAfterPurging();
    void stopEndsAfterTheCurrentBlock();
    void streamThatStopsMidFrameAddsNothingStale();
    void nestedCaptureLeavesItsFrame();
    void hungUpLineWaitsInsteadOfSpinning();
    void noPortWaitsForStop();

private:
    std::unique_ptr<OpenedPort<seriallink::SerialPort>> opened_;
};

void TestCaptureLoop::init()
{
    opened_ = std::make_unique<OpenedPort<seriallink::SerialPort>>();
    QVERIFY(opened_->isOpen());
}

void TestCaptureLoop::cleanup()
{
    opened_.reset();
}

void TestCaptureLoop::capturesAFrameAfterPurging()
{
    // Bytes that wait in the driver before the capture starts are discarded.
    opened_->line.send(bytes(blockWithHead(90, 4, 0xEE, 0xEE)));
    QThread::msleep(50);

    const QList<RxBlock> stream{blockWithHead(1, 4, 0x81, 0xF1), fillerBlock(2), fillerBlock(3), fillerBlock(4)};
    FrameCapture capture;
    int pumps = 0;
    QList<StatusUpdate> updates;
    CallbackObserver hooks;
    hooks.onPump = [&] {
        if (++pumps == 1) {
            for (const RxBlock &block : stream)
                opened_->line.send(bytes(block));
        }
    };
    hooks.onFirstMarker = [&](std::uint8_t jumper, std::uint8_t button) { updates.append({jumper, button}); };

    capture::runCapture(opened_->port, capture, hooks);

    QCOMPARE(updates, (QList<StatusUpdate>{{0x81, 0xF1}}));
    QCOMPARE(capture.sampleCount(), 734);
    QCOMPARE(storedSamples(capture), bytes(stream[0], 33, 255) + bytes(stream[1], 1, 255) + bytes(stream[2], 1, 255));
    QVERIFY(capture.running());
    QVERIFY(capture.synced());
    // Once before the first read, once before each of three reads, once at the marker.
    QCOMPARE(pumps, 5);
}

void TestCaptureLoop::stopEndsAfterTheCurrentBlock()
{
    const QList<RxBlock> stream{blockWithHead(1, 4, 0x01, 0x02), fillerBlock(2), fillerBlock(3)};
    FrameCapture capture;
    int pumps = 0;
    CallbackObserver hooks;
    hooks.onPump = [&] {
        ++pumps;
        if (pumps == 1) {
            for (const RxBlock &block : stream)
                opened_->line.send(bytes(block));
        } else if (pumps == 2) {
            capture.stop(); // Stop pressed before the first read
        }
    };

    capture::runCapture(opened_->port, capture, hooks);

    QVERIFY(!capture.running());
    QCOMPARE(capture.sampleCount(), 224);
    QCOMPARE(storedSamples(capture), bytes(stream[0], 33, 255));
    QCOMPARE(pumps, 3);
}

void TestCaptureLoop::streamThatStopsMidFrameAddsNothingStale()
{
    // An earlier read left other bytes in the whole block.
    FrameCapture capture;
    opened_->line.send(bytes(fillerBlock(7)));
    QCOMPARE(opened_->port.read(capture.RxBuffer()), 256);

    // A frame head and a few samples, then silence.
    const RxBlock head = blockWithHead(1, 4, 0x01, 0x02);
    int pumps = 0;
    CallbackObserver hooks;
    hooks.onPump = [&] {
        ++pumps;
        if (pumps == 1)
            opened_->line.send(bytes(head, 0, 99));
        else if (pumps == 5)
            capture.stop();
    };

    capture::runCapture(opened_->port, capture, hooks);

    // Only the bytes that arrived are samples: neither the FFh fill behind
    // them nor the earlier block, however often the silent line is read.
    QVERIFY(capture.synced());
    QCOMPARE(storedSamples(capture), bytes(head, 33, 99));
    QCOMPARE(capture.samples()[68], std::uint8_t(0));
}

void TestCaptureLoop::nestedCaptureLeavesItsFrame()
{
    const QList<RxBlock> outerStream{blockWithHead(1, 4, 0x11, 0x22), fillerBlock(2)};
    const QList<RxBlock> innerStream{blockWithHead(3, 50, 0x33, 0x44), fillerBlock(4), fillerBlock(5)};
    FrameCapture capture;
    QList<StatusUpdate> updates;
    bool atOuterMarker = false;
    int outerPumps = 0;

    CallbackObserver inner;
    int innerPumps = 0;
    inner.onPump = [&] {
        if (++innerPumps == 1) {
            for (const RxBlock &block : innerStream)
                opened_->line.send(bytes(block));
        }
    };
    inner.onFirstMarker = [&](std::uint8_t j, std::uint8_t b) { updates.append({j, b}); };

    CallbackObserver outer;
    outer.onPump = [&] {
        ++outerPumps;
        if (outerPumps == 1) {
            for (const RxBlock &block : outerStream)
                opened_->line.send(bytes(block));
        } else if (atOuterMarker) {
            atOuterMarker = false;
            capture::runCapture(opened_->port, capture, inner); // Start pressed again
        }
    };
    outer.onFirstMarker = [&](std::uint8_t j, std::uint8_t b) {
        updates.append({j, b});
        atOuterMarker = true;
    };

    capture::runCapture(opened_->port, capture, outer);

    // The inner capture ran to its end; the outer one resumed at its marker,
    // found the frame complete and ended at once.
    QCOMPARE(updates, (QList<StatusUpdate>{{0x11, 0x22}, {0x33, 0x44}}));
    const QByteArray innerSamples =
        bytes(innerStream[0], 79, 255) + bytes(innerStream[1], 1, 255) + bytes(innerStream[2], 1, 255);
    QCOMPARE(storedSamples(capture), innerSamples);
    QCOMPARE(outerPumps, 3);
}

void TestCaptureLoop::hungUpLineWaitsInsteadOfSpinning()
{
    opened_->line.hangUp();
    FrameCapture capture;
    int pumps = 0;
    bool statusShown = false;
    CallbackObserver hooks;
    hooks.onPump = [&] {
        if (++pumps == 5)
            capture.stop();
    };
    hooks.onFirstMarker = [&](std::uint8_t, std::uint8_t) { statusShown = true; };

    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = CpuClock::processSeconds();
    capture::runCapture(opened_->port, capture, hooks);
    const double cpuSeconds = CpuClock::processSeconds() - cpuBefore;
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;

    QCOMPARE(pumps, 5);
    QVERIFY(!statusShown);
    QCOMPARE(capture.sampleCount(), 1);
    QVERIFY(!capture.synced());
    // Four reads, each waiting out its time-out rather than spinning.
    QVERIFY2(wallSeconds > 0.8, qPrintable(QString::number(wallSeconds)));
    QVERIFY2(cpuSeconds < 0.3 * wallSeconds,
             qPrintable(QStringLiteral("cpu %1 s over %2 s").arg(cpuSeconds).arg(wallSeconds)));
}

void TestCaptureLoop::noPortWaitsForStop()
{
    opened_->port.close();
    FrameCapture capture;
    capture::SampleArray earlier{};
    earlier[1] = 0x42; // from an earlier capture
    capture.setSamples(earlier, 1);
    int pumps = 0;
    CallbackObserver hooks;
    hooks.onPump = [&] {
        if (++pumps == 3)
            capture.stop();
    };

    capture::runCapture(opened_->port, capture, hooks);

    QCOMPARE(pumps, 3);
    QCOMPARE(capture.sampleCount(), 1);
    QCOMPARE(capture.samples()[1], std::uint8_t(0x42));
    for (int i = 1; i < seriallink::RxBufferSize; ++i)
        QCOMPARE(capture.RxBuffer()[std::size_t(i)], std::uint8_t(0xFF));
}

QTEST_GUILESS_MAIN(TestCaptureLoop)
#include "tst_captureloop.moc"
