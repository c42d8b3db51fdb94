// The console's analyzer buttons: "Старт", "Автозапуск", "Стоп", the plot on
// the window, and the whole course against the simulated receiver.
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/CpuClock.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/PlotPixels.h"
#include "tests/support/SimulatorThread.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using rxpanel::ConsoleWindow;

namespace {

constexpr int GridTop = 320;
// The y of a sample of value 0. Since y grows downwards, positive samples lie at smaller y than
// this.
constexpr int ZeroLevel = 350;

QList<QPushButton *> enabledButtons(ConsoleWindow &form)
{
    QList<QPushButton *> enabled;
    const QList<QPushButton *> buttons = buttonsNamed(form,
                                                      {"Button1", "Button2", "Button8", "Button9", "Button12",
                                                       "Button14", "Button15", "Button3", "Button5", "Button4"});
    for (QPushButton *button : buttons)
        if (button->isEnabled())
            enabled << button;
    return enabled;
}

} // namespace

// Each case sets up a port, calls FormCreate before showing the window, and then works through
// button clicks. A click on "Старт" or "Автозапуск" returns after the capture has ended, so
// anything that has to happen during a run is scheduled with a timer beforehand.
class ConsoleCaptureTest : public QObject {
    Q_OBJECT

private slots:
    void startCapturesOneFrameAndPlotsIt();
    void plotStandsOnTheConsoleGrid();
    void autostartRunsUntilStop();
    void closingDuringAutostartEndsIt();
    void hungUpReceiverLeavesTheWindowResponsive();
    void wholeCourseAgainstTheSimulatedReceiver();
};

void ConsoleCaptureTest::startCapturesOneFrameAndPlotsIt()
{
    ConsoleInAnalyzerView console;
    ConsoleWindow &form = console.form;
    FrameStreamer receiver(console.line().masterFd(), FrameStreamer::frame(0x00, 0x01, 512, 0x0A));

    QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label26"))->isHidden());
    const QList<QPushButton *> before = enabledButtons(form);
    buttonNamed(form, "Button5")->click();
    receiver.stop();

    QCOMPARE(enabledButtons(form), before); // "Старт" changes no button
    QVERIFY(form.capture().sampleCount() > 500);
    QCOMPARE(form.capture().samples()[1], std::uint8_t(0x0A));
    QVERIFY(checkBoxNamed(form, "CheckBox4")->isChecked()); // the button bit, on a hidden box
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label26"))->isVisible());
    const QImage shot = form.grab().toImage();
    QCOMPARE(pixel(shot, 41, ZeroLevel - 13), Green);
    QCOMPARE(pixel(shot, 700, ZeroLevel - 13), Green);
}

void ConsoleCaptureTest::plotStandsOnTheConsoleGrid()
{
    ConsoleInAnalyzerView console; // a silent line: the capture finds no frame
    ConsoleWindow &form = console.form;

    // Stopped before any frame, the capture plots the samples it holds.
    const std::uint8_t pattern[] = {0x00, 0x01, 0x0A, 0x7F, 0x80, 0xFE, 0xFF};
    const int heights[] = {0, -1, -13, -171, 171, 1, 0};
    capture::SampleArray held{};
    for (int k = 1; k <= 510; ++k)
        held[k] = pattern[(k - 1) / 20 % 7];
    form.capture().setSamples(held, 1);
    QTimer::singleShot(300, buttonNamed(form, "Button4"), &QPushButton::click);
    buttonNamed(form, "Button3")->click();

    const QImage shot = form.grab().toImage();
    for (int offset : {0, 13, 27, 40, 54, 67, 81, 94, 108, 121, 135, 148, 162, 175, 189, 202})
        QCOMPARE(pixel(shot, 1010, GridTop + offset), Grey);
    for (int offset : {0,   43,  85,  128, 171, 213, 256, 299, 341, 384, 427, 469,
                       512, 555, 597, 640, 683, 725, 768, 811, 853, 896, 939, 981})
        QCOMPARE(pixel(shot, 40 + offset, GridTop + 7), Grey);
    // Each run of 20 samples is level: test its middle point, x = 40 + 2k,
    // right of the analyzer group, which hides the plot under it.
    for (int run = 0; run < 7; ++run) {
        const int k = 2 * 140 + run * 20 + 10;
        QVERIFY2(
            pixel(shot, 40 + 2 * k, ZeroLevel + heights[run]) == Green,
            qPrintable(
                QStringLiteral("run %1: %2").arg(run).arg(pixel(shot, 40 + 2 * k, ZeroLevel + heights[run]), 0, 16)));
    }
    // The first segment is level, at the height of sample 1.
    QCOMPARE(pixel(shot, 40, ZeroLevel), Green);
    QCOMPARE(pixel(shot, 41, ZeroLevel), Green);
    // Nothing beside the plot: the window's background above the grid and
    // left of it.
    QCOMPARE(pixel(shot, 20, 315), pixel(shot, 1050, 20));
}

void ConsoleCaptureTest::autostartRunsUntilStop()
{
    ConsoleInAnalyzerView console;
    ConsoleWindow &form = console.form;
    FrameStreamer receiver(console.line().masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0xA0));

    QList<QPushButton *> whileRunning;
    bool portListEnabled = true;
    QTimer::singleShot(500, &form, [&] {
        whileRunning = enabledButtons(form);
        portListEnabled = comboBoxNamed(form, "ComboBox2")->isEnabled();
        buttonNamed(form, "Button4")->click();
    });
    buttonNamed(form, "Button3")->click();
    receiver.stop();

    QCOMPARE(whileRunning, buttonsNamed(form, {"Button4"}));
    QVERIFY(!portListEnabled);
    QCOMPARE(enabledButtons(form),
             buttonsNamed(form, {"Button2", "Button9", "Button12", "Button14", "Button15", "Button3", "Button5"}));
    QVERIFY(comboBoxNamed(form, "ComboBox2")->isEnabled());
    QVERIFY(!groupBoxNamed(form, "GroupBox3")->isHidden());
}

void ConsoleCaptureTest::closingDuringAutostartEndsIt()
{
    ConsoleInAnalyzerView console;
    ConsoleWindow &form = console.form;
    FrameStreamer receiver(console.line().masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0xA0));

    QTimer::singleShot(400, &form, [&] { form.close(); });
    buttonNamed(form, "Button3")->click(); // returns: the close has ended the loop
    receiver.stop();

    QVERIFY(!form.isVisible());
    QVERIFY(!form.port().isOpen());
    QVERIFY(!form.capture().running());
}

void ConsoleCaptureTest::hungUpReceiverLeavesTheWindowResponsive()
{
    ConsoleInAnalyzerView console;
    ConsoleWindow &form = console.form;

    QElapsedTimer sinceHangUp;
    QTimer::singleShot(100, &form, [&] {
        console.line().hangUp();
        sinceHangUp.start();
    });
    QTimer::singleShot(5000, &form, [&] { buttonNamed(form, "Button4")->click(); }); // bounds the run if unnoticed
    buttonNamed(form, "Button3")->click();

    // The loop ended by itself, as after "Стоп", and the port was closed.
    QVERIFY2(sinceHangUp.elapsed() < 2000, qPrintable(QString::number(sinceHangUp.elapsed())));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("COM порт не подключен"));
    QVERIFY(!form.port().isOpen());
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
    QVERIFY(!buttonNamed(form, "Button4")->isEnabled());

    CpuClock idle;
    QTest::qWait(1000);
    QVERIFY2(idle.load() < 0.1, qPrintable(QString::number(idle.load())));
}

void ConsoleCaptureTest::wholeCourseAgainstTheSimulatedReceiver()
{
    SimulatorThread receiver(sim::SimulatorSettings{}); // KM40B, streaming at the line's rate
    PortsDir dir;
    dir.link(QStringLiteral("COM1"), receiver.slavePath());

    ConsoleWindow form;
    form.discoverPorts();
    form.show();
    buttonNamed(form, "Button12")->click();
    QCOMPARE(labelNamed(form, "Label8")->text(), QStringLiteral("Приемник KM40B"));
    buttonNamed(form, "Button8")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Режим анализатора включен"));

    buttonNamed(form, "Button5")->click();
    QVERIFY(form.capture().sampleCount() > 500);
    const QImage first = form.grab().toImage();

    int captures = 0;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &form, [&] {
        if (++captures == 30)
            buttonNamed(form, "Button4")->click();
    });
    poll.start(50);
    buttonNamed(form, "Button3")->click();
    poll.stop();

    // The simulated spectrum drifts: the trace has moved.
    QVERIFY(form.grab().toImage() != first);

    // Connecting again leaves the analyzer view, and the receiver answers.
    buttonNamed(form, "Button12")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Приемник подключен, настройки считаны "));
    QVERIFY(groupBoxNamed(form, "GroupBox3")->isHidden());
}

QTEST_MAIN(ConsoleCaptureTest)
#include "tst_consolecapture.moc"
