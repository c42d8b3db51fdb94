// Recordings in the console: the stream recorded in its analyzer view and
// played back through "Старт" and "Автозапуск" plots as it did live.
#include "capture/RecordingPlayer.h"
#include "plot/SpectrumPlot.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/WidgetQueries.h"
#include "tests/support/WindowRecording.h"

#include <QPushButton>
#include <QTest>

using rxpanel::ConsoleWindow;

class ConsoleRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void playbackPlotsAsLive();
};

void ConsoleRecordingTest::playbackPlotsAsLive()
{
    constexpr int Captures = 3;
    WindowRecording<ConsoleWindow> recording;
    RecordingWindow<ConsoleWindow> &form = recording.form;
    form.show();
    enterAnalyzerView(form, recording.ports.line("COM1"));

    // A frame of its own for each "Старт".
    QVERIFY(form.startRecording(recording.path));
    const QList<QImage> live =
        recording.captureOwnFrames(Captures, 0, [&form] { buttonNamed(form, "Button5")->click(); });
    form.stopRecording();
    QCOMPARE(form.errors, QStringList());
    QVERIFY(live[0] != live[1] && live[1] != live[2]);

    QVERIFY(form.openRecording(recording.path));
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("site.raw"));
    QVERIFY(buttonNamed(form, "Button5")->isEnabled());
    form.recordingPlayer()->setSpeed(10);
    for (int n = 0; n < Captures; ++n) {
        buttonNamed(form, "Button5")->click();
        QVERIFY2(form.plot().layer() == live[n], qPrintable(QString::number(n + 1)));
    }

    // "Автозапуск" plays it from the start to its end, which stops it.
    form.recordingPlayer()->seekToMs(0);
    buttonNamed(form, "Button3")->click();
    QCOMPARE(form.capturesRunning(), 0);
    QVERIFY(form.recordingPlayer()->atEnd());
    QVERIFY(form.plot().layer() == live.last());
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
    QCOMPARE(form.errors, QStringList());
}

QTEST_MAIN(ConsoleRecordingTest)
#include "tst_consolerecording.moc"
