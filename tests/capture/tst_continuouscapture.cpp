#include "capture/ContinuousCapture.h"

#include "seriallink/SerialPort.h"

#include "tests/support/FrameStreamer.h"
#include "tests/support/OpenedPort.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using capture::ContinuousCapture;

namespace {

// A host made of callbacks, each test setting what it needs.
struct CallbackHost : ContinuousCapture::Host {
    std::function<void()> onPump;
    std::function<void()> onEnded;
    int markers = 0;
    int ended = 0;

    void pumpEvents() override
    {
        if (onPump)
            onPump();
    }
    void firstMarker(std::uint8_t, std::uint8_t) override { ++markers; }
    void captureEnded() override
    {
        ++ended;
        if (onEnded)
            onEnded();
    }
};

} // namespace

// The captures without a window: a receiver streaming its analyzer frames on
// a real pseudo-terminal, the program's port reading them.
class TestContinuousCapture : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runsCapturesUntilStopped_data();
    void runsCapturesUntilStopped();
    void nestedCapturesHaveAFloor();

private:
    std::unique_ptr<OpenedPort<seriallink::SerialPort>> opened_;
    std::unique_ptr<FrameStreamer> streamer_;
};

void TestContinuousCapture::init()
{
    opened_ = std::make_unique<OpenedPort<seriallink::SerialPort>>();
    QVERIFY(opened_->isOpen());
    streamer_ = std::make_unique<FrameStreamer>(opened_->line.masterFd(), FrameStreamer::frame(0x81, 0xF1, 600, 0x40));
}

void TestContinuousCapture::cleanup()
{
    streamer_.reset();
    opened_.reset();
}

void TestContinuousCapture::runsCapturesUntilStopped_data()
{
    QTest::addColumn<int>("captures");
    QTest::newRow("one") << 1;
    QTest::newRow("several") << 4;
}

void TestContinuousCapture::runsCapturesUntilStopped()
{
    QFETCH(int, captures);
    CallbackHost host;
    ContinuousCapture continuous(host);
    int runningWhenEnded = 0;
    host.onEnded = [&] {
        runningWhenEnded = std::max(runningWhenEnded, continuous.running());
        QVERIFY(continuous.frame().sampleCount() > capture::FrameCapture::LaterMarkerEndsAbove);
        if (host.ended == captures)
            continuous.frame().stop(); // Stop
    };

    continuous.untilStopped(opened_->port);

    // Each capture found its marker and was complete when its end was told;
    // the stop ended the run without another capture.
    QCOMPARE(host.ended, captures);
    QCOMPARE(host.markers, captures);
    QCOMPARE(runningWhenEnded, 1);
    QCOMPARE(continuous.running(), 0);
}

void TestContinuousCapture::nestedCapturesHaveAFloor()
{
    CallbackHost host;
    ContinuousCapture continuous(host);
    int deepest = 0;
    int refused = 0;
    host.onPump = [&] {
        deepest = std::max(deepest, continuous.running());
        // "Старт" pressed again and again while captures run.
        if (continuous.mayStartAnother())
            continuous.receive(opened_->port);
        else
            ++refused;
    };

    continuous.receive(opened_->port);

    QCOMPARE(deepest, ContinuousCapture::MaxNested);
    QVERIFY(refused > 0);
    QVERIFY(host.ended >= ContinuousCapture::MaxNested);
    QCOMPARE(continuous.running(), 0);
}

QTEST_GUILESS_MAIN(TestContinuousCapture)
#include "tst_continuouscapture.moc"
