// A recording played in the monitor: every whole frame gives one capture,
// however the recording ends and with or without its index, and what the
// end cuts short adds nothing to the plot, the held traces, the mean or the
// waterfall; a large sparse recording opens with the window's events
// running, its progress shown and "Отмена" offered; an index that is no
// index gives one warning and the recording plays without it.
#include "monitor/MonitorWindow.h"

#include "capture/RecordingIndex.h"
#include "capture/RecordingPlayer.h"
#include "plot/SpectrumPlot.h"
#include "plot/WaterfallHistory.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/WidgetQueries.h"
#include "window/PlotTraces.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using monitor::MonitorWindow;

namespace {

constexpr int Frames = 3;

// The monitor on a free COM1, its messages recorded, and a folder for its
// recording.
struct Playback {
    Playback() { form.discoverPorts(); }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.raw"));
    FreePorts ports{"COM1"};
    RecordingWindow<MonitorWindow> form;
};

char firstSampleOf(const plot::SpectrumPlot &plot)
{
    return char(plot.samples()[1]);
}

} // namespace

class RecordingPlaybackTest : public QObject {
    Q_OBJECT

private slots:
    void endingsGiveOneCapturePerWholeFrame_data();
    void endingsGiveOneCapturePerWholeFrame();
    void captureWithoutAWholeFrameChangesNoTrace();
    void largeSparseRecordingOpensWithEventsRunning();
    void openingStoppedChangesNothing_data();
    void openingStoppedChangesNothing();
    void foreignIndexGivesOneWarning();
};

void RecordingPlaybackTest::endingsGiveOneCapturePerWholeFrame_data()
{
    QTest::addColumn<bool>("withIndex");
    QTest::addColumn<bool>("partialFrameAfter");
    QTest::newRow("without index, ends right after the last frame") << false << false;
    QTest::newRow("without index, a partial frame after it") << false << true;
    QTest::newRow("with index, ends right after the last frame") << true << false;
    QTest::newRow("with index, a partial frame after it") << true << true;
}

void RecordingPlaybackTest::endingsGiveOneCapturePerWholeFrame()
{
    QFETCH(bool, withIndex);
    QFETCH(bool, partialFrameAfter);
    Playback playback;
    RecordingWindow<MonitorWindow> &form = playback.form;
    using namespace recordingfiles;
    if (withIndex) {
        // Captures as a window records them; the last one got its frame's
        // samples and nothing after them, or one more capture got part of a
        // frame.
        QList<QByteArray> captures;
        for (int k = 0; k < Frames - 1; ++k)
            captures << capturedFrame(k);
        captures << capturedFrame(Frames - 1).chopped(frame(Frames, 8).size());
        if (partialFrameAfter)
            captures << capturedFrame(Frames).left(300);
        const IndexedRecording recording = indexed(captures);
        QVERIFY(write(playback.path, recording.bytes));
        QVERIFY(write(capture::recordingindex::pathFor(playback.path), recording.index));
    } else {
        // Three frames in 1 896 bytes, or a part of a fourth after them.
        QByteArray bytes = frames(Frames);
        QCOMPARE(bytes.size(), 1896);
        if (partialFrameAfter)
            bytes += frame(Frames, 300);
        QVERIFY(write(playback.path, bytes));
    }
    window::PlotTraces &traces = form.traces();
    traces.maximumAction()->trigger();
    traces.meanAction(0)->trigger();

    QVERIFY(form.openRecording(playback.path));
    QCOMPARE(form.recordingPlayer()->hasIndex(), withIndex);
    QCOMPARE(form.recordingPlayer()->framesIn(), Frames + (withIndex && partialFrameAfter ? 1 : 0));
    form.recordingPlayer()->setSpeed(0);
    for (int k = 0; k < Frames; ++k) {
        form.Button1Click();
        QCOMPARE(firstSampleOf(form.plot()), rampSample(k, 0));
        QCOMPARE(traces.statistics().frameCount(), k + 1);
        QCOMPARE(form.waterfallHistory().size(), k + 1);
    }
    // The next "Старт" meets the end: the plot keeps the last frame, and
    // nothing is counted again.
    const QImage last = form.plot().layer();
    const capture::TraceValues mean = traces.statistics().mean();
    form.Button1Click();
    QVERIFY(form.recordingPlayer()->atEnd());
    QVERIFY(form.plot().layer() == last);
    QCOMPARE(firstSampleOf(form.plot()), rampSample(Frames - 1, 0));
    QCOMPARE(traces.statistics().frameCount(), Frames);
    QVERIFY(traces.statistics().mean() == mean);
    QCOMPARE(form.waterfallHistory().size(), Frames);
    QVERIFY2(editNamed(form, "Edit2")->text().contains(QStringLiteral("воспроизведена до конца")),
             qPrintable(editNamed(form, "Edit2")->text()));

    // Played again from its start, the same frames.
    form.Button1Click();
    QCOMPARE(firstSampleOf(form.plot()), rampSample(0, 0));
    QCOMPARE(traces.statistics().frameCount(), Frames + 1);
    QCOMPARE(form.errors, QStringList());
}

// "Старт" on a silent line, ended by "Стоп": no frame came, and neither the
// held traces nor the waterfall take the old samples in once more.
void RecordingPlaybackTest::captureWithoutAWholeFrameChangesNoTrace()
{
    Playback playback;
    RecordingWindow<MonitorWindow> &form = playback.form;
    QVERIFY(form.port().isOpen());
    window::PlotTraces &traces = form.traces();
    traces.meanAction(0)->trigger();
    QTimer::singleShot(300, &form, [&form] { form.Button2Click(); });
    form.Button1Click();
    QVERIFY(traces.statistics().isEmpty());
    QCOMPARE(form.waterfallHistory().size(), 0);
}

// 20 GB, most of it a hole, with 30 MB of frames at its start and a few at
// its end: the scan passes the hole over and lets the window's events run
// between its steps, under a progress dialog.
void RecordingPlaybackTest::largeSparseRecordingOpensWithEventsRunning()
{
    Playback playback;
    RecordingWindow<MonitorWindow> &form = playback.form;
    constexpr qint64 Size = qint64(20) << 30;
    const int startFrames = 50'000;
    {
        QFile file(playback.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray start = recordingfiles::frames(startFrames);
        QCOMPARE(file.write(start), start.size());
        const QByteArray end = recordingfiles::frames(Frames);
        QVERIFY(file.resize(Size - end.size()));
        QVERIFY(file.seek(Size - end.size()));
        QCOMPARE(file.write(end), end.size());
    }

    int ticks = 0;
    bool progressShown = false;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, &form, [&] {
        ++ticks;
        if (const auto *progress = form.findChild<QProgressDialog *>())
            progressShown = progressShown || progress->isVisible();
    });
    ticking.start(0);
    QVERIFY(form.openRecording(playback.path));
    const int ticksWhileOpening = ticks;
    ticking.stop();

    QVERIFY2(ticksWhileOpening > 1, qPrintable(QString::number(ticksWhileOpening)));
    QVERIFY(progressShown);
    QVERIFY(!form.findChild<QProgressDialog *>());
    QCOMPARE(form.recordingPlayer()->size(), Size);
    QCOMPARE(form.errors, QStringList());
    // The frames at its end play.
    form.recordingPlayer()->setSpeed(0);
    form.recordingPlayer()->seekToMs(form.recordingPlayer()->msAt(Size - 2 * recordingfiles::frame(0).size()));
    form.Button1Click();
    QCOMPARE(firstSampleOf(form.plot()), recordingfiles::rampSample(Frames - 2, 0));
}

void RecordingPlaybackTest::openingStoppedChangesNothing_data()
{
    QTest::addColumn<bool>("closeWindow"); // or "Отмена"
    QTest::newRow("Отмена") << false;
    QTest::newRow("the window closed") << true;
}

void RecordingPlaybackTest::openingStoppedChangesNothing()
{
    QFETCH(bool, closeWindow);
    Playback playback;
    RecordingWindow<MonitorWindow> &form = playback.form;
    QVERIFY(recordingfiles::write(playback.path, recordingfiles::frames(30'000)));
    const QString portText = comboBoxNamed(form, "ComboBox2")->currentText();
    QTimer::singleShot(0, &form, [&] {
        if (closeWindow)
            form.close();
        else if (auto *progress = form.findChild<QProgressDialog *>())
            progress->cancel();
    });
    QVERIFY(!form.openRecording(playback.path));
    QVERIFY(!form.recordingPlayer());
    QVERIFY(!form.findChild<QProgressDialog *>());
    QCOMPARE(form.errors, QStringList());
    QCOMPARE(form.warnings, QStringList());
    if (closeWindow)
        return;
    QVERIFY(form.port().isOpen());
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), portText);
    QVERIFY2(editNamed(form, "Edit2")->text().contains(QStringLiteral("отменено")),
             qPrintable(editNamed(form, "Edit2")->text()));
    // Opened again, it opens.
    QVERIFY(form.openRecording(playback.path));
}

void RecordingPlaybackTest::foreignIndexGivesOneWarning()
{
    Playback playback;
    RecordingWindow<MonitorWindow> &form = playback.form;
    QVERIFY(recordingfiles::write(playback.path, recordingfiles::frames(Frames)));
    const QString index = capture::recordingindex::pathFor(playback.path);
    QVERIFY(::mkfifo(QFile::encodeName(index).constData(), 0600) == 0);

    QVERIFY(form.openRecording(playback.path));
    QCOMPARE(form.errors, QStringList());
    QCOMPARE(form.warnings.size(), 1);
    QVERIFY2(form.warnings.first().contains(QStringLiteral("site.raw.idx")), qPrintable(form.warnings.first()));
    QVERIFY(!form.recordingPlayer()->hasIndex());
    form.recordingPlayer()->setSpeed(0);
    form.Button1Click();
    QCOMPARE(firstSampleOf(form.plot()), recordingfiles::rampSample(0, 0));
}

QTEST_MAIN(RecordingPlaybackTest)
#include "tst_recordingplayback.moc"
