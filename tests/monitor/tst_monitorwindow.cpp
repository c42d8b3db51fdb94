/*
 * Checks the monitor window from its designed layout through port discovery to captures, and reads
 * the results back from the controls, the tool tips, the drawn pixels and the samples. For a
 * capture, a frame is streamed into the far end of a test port while the form reads the port under
 * its COM name. The class has no fields, so ports, form and streamer live in the test that uses
 * them. Ports must exist before discoverPorts() looks for them. Whatever has to happen during a
 * run must be queued before the click on "Button3", which returns only when the run is over.
 */
#include "monitor/MonitorWindow.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PlotPixels.h"
#include "tests/support/SimulatorThread.h"
#include "tests/support/StartUpChecks.h"
#include "tests/support/WidgetQueries.h"
#include "window/PortListBox.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using monitor::MonitorWindow;

namespace {

// Runs `action` once the capture has let events run `pumps` times.
void duringCapture(int delayMs, std::function<void()> action)
{
    // The delay is in milliseconds, and the action runs only when events are processed, which
    // during a run the capture loop does. The timer is tied to no object, so whatever the action
    // holds by reference must live until it has run.
    QTimer::singleShot(delayMs, std::move(action));
}

} // namespace

class MonitorWindowTest : public QObject {
    Q_OBJECT

private slots:
    void window();
    void initialControls_data();
    void initialControls();
    void focusOrderOfTheMenu();
    void startUpFindsPort5AndKeepsOneEmptyItem();
    void startUpWithOnlyPort25();
    void startUpWithNoFreePort();
    void selectionIsReportedAsPlainText();
    void indicatorsShowTheStatusBytesByTheirPlaces();
    void indicatorsSayTheirStateInWords();
    void autostartCapturesAndPlotsUntilStop();
    void closingDuringAutostartEndsItAndReleasesThePort();
    void closingWhenIdleSaysSo();
    void liveStreamFromTheSimulatedReceiver();
};

void MonitorWindowTest::window()
{
    MonitorWindow form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Анализатор спектра для приёмника KM-40A/40C"));
    // The form is not shown in this test, so place, size and colours must already be right after
    // construction.
    QCOMPARE(form.pos(), QPoint(46, 131));
    QCOMPARE(form.size(), MonitorWindow::StandardClientSize); // no desktop frame offscreen
    QCOMPARE(form.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Midlight));
}

void MonitorWindowTest::initialControls_data()
{
    // Qt Test needs the columns declared before the first row is added.
    addDesignedControlColumns();

    // An empty parent name stands for the window itself. Unless a row says otherwise, its control
    // is expected to be shown and enabled.
    auto row = [](const char *name, const char *parent, QRect place, const QString &text, bool shown = true,
                  bool enabled = true) {
        addDesignedControlRow({QString::fromLatin1(name), QString::fromLatin1(parent), place, text, shown, enabled});
    };
    // A null rectangle, passed for the labels, whose places this table does not give.
    const QRect any;
    row("Panel2", "", {47, 16, 202, 105}, "");
    row("GroupBox1", "", {328, 8, 369, 129}, "Меню");
    row("Label20", "GroupBox1", any, "Выбор СОМ порта");
    row("ComboBox2", "GroupBox1", {16, 40, 73, 21}, "COM1");
    row("Button3", "GroupBox1", {144, 40, 75, 17}, "Автозапуск");
    // The two flags are separate: "Button1" is hidden but enabled, while "Button2" is shown but
    // disabled until a run starts.
    row("Button1", "GroupBox1", {144, 64, 75, 17}, "Старт", false);
    row("Button2", "GroupBox1", {272, 40, 75, 17}, "Стоп", true, false);
    row("Edit2", "GroupBox1", {8, 103, 353, 21}, "");
    row("Label21", "Panel2", any, "Состояние перемычек");
    row("Label23", "Panel2", any, "J7");
    row("Label22", "Panel2", any, "J0");
    row("Label25", "Panel2", any, "J10");
    row("Label24", "Panel2", any, "J8");
    row("CheckBox18", "Panel2", {24, 72, 73, 17}, " Кнопка", true, false);
    // Bits run from right to left: CheckBox10 for bit 0 stands at x 176, CheckBox17 for bit 7 at
    // 176 - 24 * 7 = 8.
    for (int bit = 0; bit < 8; ++bit)
        row(qPrintable(QStringLiteral("CheckBox%1").arg(10 + bit)), "Panel2", {176 - 24 * bit, 32, 17, 17}, "", true,
            false);
    // The lower row runs the same way: CheckBox19, 20 and 21 stand at x 176, 152 and 128.
    for (int i = 0; i < 3; ++i)
        row(qPrintable(QStringLiteral("CheckBox%1").arg(19 + i)), "Panel2", {176 - 24 * i, 72, 17, 17}, "", true,
            false);
    // The scale counts down to 0 and then up again below it, so "10" and "20" each occur twice and
    // only the control's name tells them apart. All of these start hidden; a capture brings them
    // up.
    const char *axis[][2] = {{"Label12", "100"}, {"Label9", "90"},  {"Label19", "80"}, {"Label18", "70"},
                             {"Label17", "60"},  {"Label16", "50"}, {"Label15", "40"}, {"Label14", "30"},
                             {"Label11", "20"},  {"Label1", "10"},  {"Label13", "0"},  {"Label5", "5"},
                             {"Label6", "10"},   {"Label7", "15"},  {"Label8", "20"},  {"Label10", "kHz"}};
    for (const auto &label : axis)
        row(label[0], "", any, QString::fromUtf8(label[1]), false);
}

void MonitorWindowTest::initialControls()
{
    const DesignedControl designed = fetchDesignedControl();

    MonitorWindow form;
    compareWithDesign(&form, designed);
    // The cast gives null for rows that are no check box, so this applies to the indicators alone:
    // none is checked before a capture.
    if (auto *box = qobject_cast<QCheckBox *>(form.findChild<QWidget *>(designed.name)))
        QVERIFY(!box->isChecked());
}

void MonitorWindowTest::focusOrderOfTheMenu()
{
    MonitorWindow form;
    // discoverPorts() is not called here, so this is the list as constructed; discovery cuts it
    // down.
    QCOMPARE(entriesOf(comboBoxNamed(form, "ComboBox2")).size(), 20);
    // Port list, the status line (an ordinary edit box), then "Автозапуск"
    // and "Стоп"; the hidden "Старт" takes no focus.
    QLineEdit *status = editNamed(form, "Edit2");
    QVERIFY(!status->isReadOnly());
    QCOMPARE(nextTabStop(comboBoxNamed(form, "ComboBox2")), status);
    // Hiding a button does not take it out of the focus chain, so "Button1" still has its place
    // between the status line and "Button3".
    QCOMPARE(nextTabStop(status), buttonNamed(form, "Button1"));
    QCOMPARE(nextTabStop(buttonNamed(form, "Button1")), buttonNamed(form, "Button3"));
    QCOMPARE(nextTabStop(buttonNamed(form, "Button3")), buttonNamed(form, "Button2"));
}

void MonitorWindowTest::startUpFindsPort5AndKeepsOneEmptyItem()
{
    // COM19 is free as well, yet it is expected neither in the list nor as the choice: COM5 is
    // taken and one empty item follows it.
    FreePorts free{"COM5", "COM19"};
    MonitorWindow form;
    form.discoverPorts();
    QCOMPARE(entriesOf(comboBoxNamed(form, "ComboBox2")), (QStringList{"COM5", ""}));
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM5"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM5"));
    QCOMPARE(form.port().portName(), QStringLiteral("COM5"));
    // Start-up leaves RTS low; a selection by the user raises it.
    QVERIFY(!form.port().rtsRaised());
}

void MonitorWindowTest::startUpWithOnlyPort25()
{
    FreePorts free{"COM25"};
    MonitorWindow form;
    form.discoverPorts();
    // The box is editable, so its text can name COM25 although the list has no item at all.
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->count(), 0);
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("COM25"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM25"));
    QCOMPARE(form.port().portName(), QStringLiteral("COM25"));
}

void MonitorWindowTest::startUpWithNoFreePort()
{
    // A port does exist, but COM31 must be passed over, and start-up has to end as if there were
    // none.
    FreePorts free{"COM31"};
    verifyStartUpWithNoFreePort<MonitorWindow>();
}

void MonitorWindowTest::selectionIsReportedAsPlainText()
{
    FreePorts free{"COM2", "COM3"};
    MonitorWindow form;
    form.discoverPorts();
    form.show();
    // Kept to show at the end that even the failure message leaves the status line's colours
    // alone.
    const QPalette before = editNamed(form, "Edit2")->palette();

    // With everything selected, the first key replaces the old text. The keys arrive one by one,
    // so the box passes through "C", "CO" and "COM" before the full name; only the final state is
    // checked.
    comboBoxNamed(form, "ComboBox2")->lineEdit()->selectAll();
    QTest::keyClicks(comboBoxNamed(form, "ComboBox2")->lineEdit(), QStringLiteral("COM3"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM3"));
    QVERIFY(form.port().rtsRaised()); // raised after a selection

    // COM4 is not among the free ports, so this selection has to fail.
    comboBoxNamed(form, "ComboBox2")->lineEdit()->selectAll();
    QTest::keyClicks(comboBoxNamed(form, "ComboBox2")->lineEdit(), QStringLiteral("COM4"));
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("COM порт не подключен"));
    QCOMPARE(editNamed(form, "Edit2")->palette(), before);
}

void MonitorWindowTest::indicatorsShowTheStatusBytesByTheirPlaces()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    // 81h sets bits 7 and 0, for J7 and J0. In the second byte bit 0 is the button and bits 1 to 3
    // are J8 to J10, so F1h means the button alone: its upper four bits must not light any
    // indicator.
    FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x81, 0xF1, 512, 0xA0));
    form.Button1Click(); // one capture, as the hidden "Старт" runs it
    receiver.stop();

    // Upper row, left to right: J7 .. J0; lower row: button, then J10 J9 J8.
    auto checkedAt = [&form](int x, int y) {
        // The box is looked up by its place, not its name, so a box wired to the wrong bit shows
        // up as the user would see it. Adding 8 aims at the middle of a box 17 pixels wide.
        auto *box = qobject_cast<QCheckBox *>(controlOf<QFrame>(form, "Panel2")->childAt(x + 8, y + 8));
        return box && box->isChecked();
    };
    QVERIFY(checkedAt(8, 32)); // J7, under "J7"
    for (int x = 32; x <= 152; x += 24)
        QVERIFY2(!checkedAt(x, 32), qPrintable(QString::number(x))); // J6 .. J1
    QVERIFY(checkedAt(176, 32)); // J0, under "J0"
    QVERIFY(checkBoxNamed(form, "CheckBox18")->isChecked()); // the button
    QVERIFY(!checkedAt(128, 72)); // J10
    QVERIFY(!checkedAt(152, 72)); // J9
    QVERIFY(!checkedAt(176, 72)); // J8
}

void MonitorWindowTest::indicatorsSayTheirStateInWords()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    // Each box by the jumper its place shows, and the button.
    const QList<std::pair<const char *, QString>> boxes = {
        {"CheckBox10", "Перемычка J0"}, {"CheckBox11", "Перемычка J1"},  {"CheckBox12", "Перемычка J2"},
        {"CheckBox13", "Перемычка J3"}, {"CheckBox14", "Перемычка J4"},  {"CheckBox15", "Перемычка J5"},
        {"CheckBox16", "Перемычка J6"}, {"CheckBox17", "Перемычка J7"},  {"CheckBox19", "Перемычка J8"},
        {"CheckBox20", "Перемычка J9"}, {"CheckBox21", "Перемычка J10"}, {"CheckBox18", "Кнопка"}};
    // Gives one string for each box, in the order of `boxes`. Where the tool tip differs from the
    // name a screen reader gets, both go into the string, so the comparison fails and shows the
    // two.
    const auto spoken = [&] {
        QStringList said;
        for (const auto &[name, subject] : boxes) {
            QCheckBox *box = checkBoxNamed(form, name);
            QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(box);
            const QString read = reader ? reader->text(QAccessible::Name) : QString();
            said << (read == box->toolTip() ? read : read + QStringLiteral(" / tooltip ") + box->toolTip());
        }
        return said;
    };
    // Bit i belongs to boxes[i], so bits 0 to 10 are J0 to J10 and bit 11 is the button. The order
    // of `boxes` must stay in step with this.
    const auto expected = [&](std::uint16_t setBits) {
        QStringList said;
        for (int i = 0; i < 11; ++i)
            said << boxes[i].second
                    + (setBits & (1u << i) ? QStringLiteral(": установлена") : QStringLiteral(": снята"));
        said << (setBits & (1u << 11) ? QStringLiteral("Кнопка: нажата") : QStringLiteral("Кнопка: отпущена"));
        return said;
    };
    QStringList unknown;
    for (const auto &[name, subject] : boxes)
        unknown << subject + QStringLiteral(": нет данных");
    // Before the first capture the state must read as unknown, not as cleared.
    QCOMPARE(spoken(), unknown);

    // J0, J7 and J9 set, the button pressed; then everything clear.
    const QList<std::tuple<std::uint8_t, std::uint8_t, std::uint16_t>> frames = {{0x81, 0x05, 0x0A81},
                                                                                 {0x00, 0x00, 0x0000}};
    // 0A81h is 800h + 200h + 80h + 1: the button, J9, J7 and J0. On the wire the last byte is 05h,
    // bit 0 for the button and bit 2 for J9. The zero frame comes second, so it also shows that
    // set indicators are cleared again.
    for (const auto &[jumperByte, buttonByte, setBits] : frames) {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(jumperByte, buttonByte, 512, 0xA0));
        form.Button1Click();
        receiver.stop();
        QCOMPARE(spoken(), expected(setBits));
    }
}

void MonitorWindowTest::autostartCapturesAndPlotsUntilStop()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    form.show();
    FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));

    // Starts false, so the test fails if the action never gets to run.
    bool stateWhileRunning = false;
    duringCapture(400, [&] {
        stateWhileRunning = buttonNamed(form, "Button2")->isEnabled() && !buttonNamed(form, "Button3")->isEnabled()
            && !comboBoxNamed(form, "ComboBox2")->isEnabled() && !buttonNamed(form, "Button1")->isEnabled();
        // Ends the run; without this click the one on "Button3" below would not return.
        buttonNamed(form, "Button2")->click();
    });
    buttonNamed(form, "Button3")->click();
    receiver.stop();

    QVERIFY(stateWhileRunning);
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
    QVERIFY(!buttonNamed(form, "Button2")->isEnabled());
    QVERIFY(comboBoxNamed(form, "ComboBox2")->isEnabled());
    // This label starts hidden, so its being visible shows that the plot has brought up the axis.
    QVERIFY(form.findChild<QLabel *>(QStringLiteral("Label10"))->isVisible());

    // Grid top 190, zero level 240: sample 0Ah stands 13 pixels above it.
    const QImage shot = form.grab().toImage();
    // The grid spans y 190 to 190 + 202 = 392, with a vertical line at x 40 + 43 = 83. All samples
    // are alike, so the trace is flat and is found at y 240 - 13 = 227 in both columns tried.
    QCOMPARE(pixel(shot, 600, 190), Grey);
    QCOMPARE(pixel(shot, 600, 190 + 202), Grey);
    QCOMPARE(pixel(shot, 40 + 43, 300), Grey);
    QCOMPARE(pixel(shot, 41, 240 - 13), Green);
    QCOMPARE(pixel(shot, 501, 240 - 13), Green);
    QVERIFY(free.line("COM1").receive(100).isEmpty()); // nothing written to the line
}

void MonitorWindowTest::closingDuringAutostartEndsItAndReleasesThePort()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    form.show();
    FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x01, 0x00, 512, 0xA0));

    QString statusWhileClosing;
    // The window is closed from inside the running capture, and the status is read at once, before
    // the loop has unwound.
    duringCapture(400, [&] {
        form.close();
        statusWhileClosing = editNamed(form, "Edit2")->text();
    });
    buttonNamed(form, "Button3")->click(); // returns once the close has ended the loop
    receiver.stop();

    QCOMPARE(statusWhileClosing, QStringLiteral("Прием данных остановлен"));
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QString());
    QVERIFY(!form.port().isOpen());
    // The form is still alive here, so the port must have been given up by closing the window, not
    // by destroying it.
    seriallink::SerialPort other;
    other.open(QStringLiteral("COM1"));
    QCOMPARE(other.portName(), QStringLiteral("COM1")); // released
    QVERIFY(free.line("COM1").receive(100).isEmpty());
}

void MonitorWindowTest::closingWhenIdleSaysSo()
{
    // With no port at all, closing must still be accepted and leave the same message as after a
    // run.
    FreePorts free{};
    MonitorWindow form;
    form.discoverPorts();
    form.show();
    QVERIFY(form.close());
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Прием данных остановлен"));
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QString());
}

void MonitorWindowTest::liveStreamFromTheSimulatedReceiver()
{
    sim::SimulatorSettings settings;
    settings.analyzerAtStart = true;
    // J7 and J0; the frame also carries J8 from the byte below, and the checks at the end expect
    // just these.
    settings.stream.jumperByte = 0x81;
    settings.stream.buttonByte = 0x02; // J8
    SimulatorThread receiver(settings);
    PortsDir dir;
    // The simulator's terminal gets the name COM1, which must be in place before the form looks
    // for ports.
    dir.link(QStringLiteral("COM1"), receiver.slavePath());

    MonitorWindow form;
    form.discoverPorts();
    form.show();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM1"));

    bool runningState = false;
    // Tied to the form, so the action is dropped if the form is gone. The delay lets the live
    // stream run for a while before the state is read and the run stopped.
    QTimer::singleShot(1500, &form, [&] {
        runningState = buttonNamed(form, "Button2")->isEnabled() && !buttonNamed(form, "Button3")->isEnabled()
            && !comboBoxNamed(form, "ComboBox2")->isEnabled();
        buttonNamed(form, "Button2")->click();
    });
    buttonNamed(form, "Button3")->click();

    QVERIFY(runningState);
    QVERIFY(buttonNamed(form, "Button3")->isEnabled());
    QVERIFY(!buttonNamed(form, "Button2")->isEnabled());
    QVERIFY(comboBoxNamed(form, "ComboBox2")->isEnabled());
    // CheckBox10, 17 and 19 are J0, J7 and J8; CheckBox13, for J3, stands for a bit that is not
    // set.
    QVERIFY(checkBoxNamed(form, "CheckBox10")->isChecked());
    QVERIFY(checkBoxNamed(form, "CheckBox17")->isChecked());
    QVERIFY(!checkBoxNamed(form, "CheckBox13")->isChecked());
    QVERIFY(checkBoxNamed(form, "CheckBox19")->isChecked());
    // The simulated spectrum stays inside the monitor's grid (y 190 to 392).
    for (int k = 1; k <= 500; ++k) {
        // Heights are signed and grow downwards from the zero level at 240, so a sample may lie
        // from 50 pixels above it to 152 below. Sample 0Ah, for example, gives 240 - 13 = 227.
        const int y = 240 + plot::PlotGeometry::sampleHeight(form.capture().samples()[k]);
        QVERIFY2(y >= 190 && y <= 392, qPrintable(QStringLiteral("sample %1 at y %2").arg(k).arg(y)));
    }
}

QTEST_MAIN(MonitorWindowTest)
#include "tst_monitorwindow.moc"
