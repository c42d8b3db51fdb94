// A recording of a live stream on a pseudo-terminal, played back: the
// captures get the same frames as they got live, and a disk that fills up
// ends the recording with what was written kept whole.
#include "capture/ContinuousCapture.h"
#include "capture/RecordingIndex.h"
#include "capture/RecordingPlayer.h"
#include "capture/StreamRecorder.h"
#include "seriallink/SerialPort.h"

#include "tests/support/FrameStreamer.h"
#include "tests/support/OpenedPort.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/SmallDiskFolder.h"

#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <functional>
#include <memory>

#include <unistd.h>

using capture::ContinuousCapture;
using capture::RecordingPlayer;
using capture::StreamRecorder;

namespace {

// Keeps the samples of every whole capture, and tells a recorder of purges.
struct RecordingHost : ContinuousCapture::Host {
    // Stays null during playback, when nothing is recorded.
    StreamRecorder *recorder = nullptr;
    std::function<void()> onEnded;
    void pumpEvents() override {}
    void purged() override
    {
        // Tells the recorder that the bytes from here on belong to a new capture, which is how the
        // index comes to hold one entry per capture.
        if (recorder)
            recorder->captureBegins();
    }
    void captureEnded() override
    {
        if (onEnded)
            onEnded();
    }
};

QByteArray capturedSamples(const capture::FrameCapture &capture)
{
    // Leaves out samples()[0], which is not part of the trace, and copies the rest, because the
    // next capture reuses the same frame.
    return QByteArray(reinterpret_cast<const char *>(capture.samples().data()) + 1, capture.sampleCount() - 1);
}

// The ramp frame the receiver streams: a sample lost or moved shows.
QByteArray streamedFrame()
{
    return recordingfiles::frame(3, 640);
}

} // namespace

// The live part taps the port, so the recorder gets the same bytes as the capture, and the host
// reports each purge to it. Playback then sends the recorded bytes through the same capture code,
// and the samples of both runs are compared.
class TestRecordingRound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playbackGivesTheLiveFrames_data();
    void playbackGivesTheLiveFrames();
    void fullDiskKeepsWhatWasWritten();
};

void TestRecordingRound::initTestCase()
{
    // The full disk test looks for the system's English error text, which would be translated
    // under another locale.
    std::setlocale(LC_MESSAGES, "C");
}

void TestRecordingRound::playbackGivesTheLiveFrames_data()
{
    QTest::addColumn<int>("captures");
    // Chooses between one untilStopped call for all captures and a separate receive call for each.
    QTest::addColumn<bool>("backToBack");
    QTest::newRow("one capture") << 1 << false;
    QTest::newRow("single captures") << 3 << false;
    QTest::newRow("captures back to back") << 6 << true;
}

void TestRecordingRound::playbackGivesTheLiveFrames()
{
    QFETCH(int, captures);
    QFETCH(bool, backToBack);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.raw"));

    QList<QByteArray> live;
    {
        OpenedPort<seriallink::SerialPort> opened;
        QVERIFY(opened.isOpen());
        FrameStreamer streamer(opened.line.masterFd(), streamedFrame());
        StreamRecorder recorder;
        QVERIFY2(recorder.start(path), qPrintable(recorder.errorString()));
        opened.port.setReceiveTap([&](QByteArrayView bytes) { QVERIFY(recorder.append(bytes)); });
        RecordingHost host;
        host.recorder = &recorder;
        ContinuousCapture continuous(host);
        host.onEnded = [&] {
            live << capturedSamples(continuous.frame());
            // Ends untilStopped after the wanted number of captures, as the streamer itself goes
            // on sending.
            if (live.size() == captures)
                continuous.frame().stop();
        };
        if (backToBack) {
            continuous.untilStopped(opened.port);
        } else {
            for (int n = 0; n < captures; ++n)
                continuous.receive(opened.port);
        }
        // The tap refers to the recorder, so it is removed before the recorder is stopped and
        // destroyed; the port outlives it.
        opened.port.setReceiveTap({});
        QVERIFY2(recorder.stop(), qPrintable(recorder.errorString()));
    }
    QCOMPARE(live.size(), captures);

    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    QVERIFY(player->hasIndex());
    // Counts the captures that the index marks, not all the frames that were streamed.
    QCOMPARE(player->framesIn(), captures);
    player->setSpeed(0);
    RecordingHost host;
    ContinuousCapture continuous(host);
    QList<QByteArray> played;
    host.onEnded = [&] {
        // The capture that the end handler stops is no longer running and is left out.
        if (continuous.frame().running())
            played << capturedSamples(continuous.frame());
    };
    player->setEndHandler([&] { continuous.frame().stop(); });
    continuous.untilStopped(*player);

    // A mismatch returns from the test here, so the loop below cannot reach beyond the end of
    // played.
    QCOMPARE(played.size(), live.size());
    for (int n = 0; n < captures; ++n)
        QVERIFY2(played[n] == live[n], qPrintable(QStringLiteral("capture %1 differs").arg(n + 1)));
}

void TestRecordingRound::fullDiskKeepsWhatWasWritten()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs root");
    const SmallDiskFolder disk(16);
    QVERIFY(disk.made());
    // A folder that cannot be made is a failure, but a system that refuses the mount only skips
    // the test.
    if (!disk.mounted())
        QSKIP("no tmpfs could be mounted here");
    const QString path = disk.filePath(QStringLiteral("stream.raw"));

    OpenedPort<seriallink::SerialPort> opened;
    QVERIFY(opened.isOpen());
    FrameStreamer streamer(opened.line.masterFd(), streamedFrame());
    StreamRecorder recorder;
    QVERIFY2(recorder.start(path), qPrintable(recorder.errorString()));
    RecordingHost host;
    host.recorder = &recorder;
    ContinuousCapture continuous(host);
    bool full = false;
    opened.port.setReceiveTap([&](QByteArrayView bytes) {
        // A failed append is the signal that the disk is full. Stopping the frame from inside the
        // tap is what ends untilStopped below.
        if (!recorder.append(bytes)) {
            full = true;
            continuous.frame().stop();
        }
    });
    continuous.untilStopped(opened.port);
    opened.port.setReceiveTap({});
    QVERIFY(full);
    // The failed write is still reported when the recorder stops, and errorString() keeps its
    // cause.
    QVERIFY(!recorder.stop());
    QVERIFY2(recorder.errorString().contains(QStringLiteral("No space left on device")),
             qPrintable(recorder.errorString()));

    // What was written stays, whole, and plays with its index.
    QFile kept(path);
    QVERIFY(kept.exists());
    QVERIFY(kept.size() > 0);
    QString error;
    const std::unique_ptr<RecordingPlayer> player = RecordingPlayer::open(path, error);
    QVERIFY2(player, qPrintable(error));
    // The index has to agree with the kept bytes even though the disk filled up, or it would be
    // left aside.
    QVERIFY(player->hasIndex());
    QVERIFY(player->framesIn() > 0);
}

QTEST_GUILESS_MAIN(TestRecordingRound)
#include "tst_recordinground.moc"
