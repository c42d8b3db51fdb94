// Both windows at the keyboard: Enter on each button runs the button's own
// handler, as a click does; after "Стоп" the focus is on "Автозапуск" and
// Ctrl+C copies the plot wherever the focus is, but for text selected in the
// port list's edit field; the status line takes no focus and no selection;
// the caption of a check box without text of its own toggles it.
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/WidgetQueries.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

enum class Program { Console, Monitor };

std::unique_ptr<spectrum::SpectrumWindow> makeWindow(Program program)
{
    if (program == Program::Console)
        return std::make_unique<RecordingWindow<rxpanel::ConsoleWindow>>();
    return std::make_unique<RecordingWindow<monitor::MonitorWindow>>();
}

// What a handler leaves behind: the status line, the message boxes it
// showed and which buttons it left enabled.
QStringList outcomeOf(spectrum::SpectrumWindow &window)
{
    QStringList outcome{editNamed(window, "Edit2")->text()};
    if (auto *console = dynamic_cast<RecordingWindow<rxpanel::ConsoleWindow> *>(&window))
        outcome << console->errors << console->messages << console->warnings;
    if (auto *monitor = dynamic_cast<RecordingWindow<monitor::MonitorWindow> *>(&window))
        outcome << monitor->errors << monitor->messages << monitor->warnings;
    for (QPushButton *button : window.findChildren<QPushButton *>())
        outcome << button->objectName() + (button->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    return outcome;
}

// Runs `press` on the window's button `name` with everything a handler
// needs switched on; a capture it starts is stopped after a while.
QStringList pressButton(Program program, const char *name, const std::function<void(QPushButton *)> &press, int *clicks)
{
    std::unique_ptr<spectrum::SpectrumWindow> window = makeWindow(program);
    window->show();
    if (!QTest::qWaitForWindowActive(window.get()))
        return {QStringLiteral("window not active")};
    QPushButton *button = buttonNamed(*window, name);
    button->setEnabled(true);
    button->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTimer::singleShot(300, window.get(), [&window] { window->capture().stop(); });
    press(button);
    *clicks = clicked.count();
    return outcomeOf(*window);
}

// Presses a key on whatever has the keyboard focus, as the keyboard does.
void keyOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    if (QWidget *focus = QApplication::focusWidget())
        QTest::keyClick(focus, key, modifiers);
}

} // namespace

Q_DECLARE_METATYPE(Program)

class WindowKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void enterRunsTheButtonsHandler_data();
    void enterRunsTheButtonsHandler();
    void afterStopCtrlCCopiesThePlot_data();
    void afterStopCtrlCCopiesThePlot();
    void statusLineTakesNoFocusNorSelection_data();
    void statusLineTakesNoFocusNorSelection();
    void captionTogglesItsCheckBox_data();
    void captionTogglesItsCheckBox();
};

void WindowKeyboardTest::enterRunsTheButtonsHandler_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("key");
    for (const char *name : {"Button12", "Button1", "Button9", "Button14", "Button15", "Button2", "Button8", "Button5",
                             "Button3", "Button4"}) {
        QTest::addRow("console %s, Enter", name) << Program::Console << QByteArray(name) << int(Qt::Key_Return);
        QTest::addRow("console %s, keypad Enter", name) << Program::Console << QByteArray(name) << int(Qt::Key_Enter);
    }
    // The monitor's "Старт" (Button1) is hidden: no key reaches it.
    for (const char *name : {"Button3", "Button2"}) {
        QTest::addRow("monitor %s, Enter", name) << Program::Monitor << QByteArray(name) << int(Qt::Key_Return);
        QTest::addRow("monitor %s, keypad Enter", name) << Program::Monitor << QByteArray(name) << int(Qt::Key_Enter);
    }
}

void WindowKeyboardTest::enterRunsTheButtonsHandler()
{
    QFETCH(Program, program);
    QFETCH(QByteArray, button);
    QFETCH(int, key);
    FreePorts none; // no port: each handler meets the same closed port
    int clicksByMouse = 0;
    const QStringList byMouse = pressButton(
        program, button.constData(), [](QPushButton *pressed) { QTest::mouseClick(pressed, Qt::LeftButton); },
        &clicksByMouse);
    int clicksByKey = 0;
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const QStringList byKey = pressButton(
        program, button.constData(), [key, modifiers](QPushButton *) { keyOnFocus(Qt::Key(key), modifiers); },
        &clicksByKey);
    QCOMPARE(clicksByMouse, 1);
    QCOMPARE(clicksByKey, 1);
    QCOMPARE(byKey, byMouse);
}

void WindowKeyboardTest::afterStopCtrlCCopiesThePlot_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<bool>("selectPortText");
    QTest::addColumn<bool>("copiesImage");
    QTest::newRow("console, focus after Стоп") << Program::Console << false << true;
    QTest::newRow("console, port text selected") << Program::Console << true << false;
    QTest::newRow("monitor, focus after Стоп") << Program::Monitor << false << true;
    QTest::newRow("monitor, port text selected") << Program::Monitor << true << false;
}

void WindowKeyboardTest::afterStopCtrlCCopiesThePlot()
{
    QFETCH(Program, program);
    QFETCH(bool, selectPortText);
    QFETCH(bool, copiesImage);
    const bool console = program == Program::Console;
    FreePorts free{"COM1"};
    std::unique_ptr<spectrum::SpectrumWindow> window = makeWindow(program);
    window->discoverPorts();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    if (console)
        enterAnalyzerView(static_cast<rxpanel::ConsoleWindow &>(*window), free.line("COM1"));
    QPushButton *autostart = buttonNamed(*window, "Button3");
    QPushButton *stop = buttonNamed(*window, console ? "Button4" : "Button2");
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));
        // "Автозапуск" by mouse hands the focus on to "Стоп"; Enter there stops.
        QWidget *focusWhileCapturing = nullptr;
        QTimer::singleShot(500, window.get(), [&] {
            focusWhileCapturing = QApplication::focusWidget();
            keyOnFocus(Qt::Key_Return);
        });
        QTimer::singleShot(10000, window.get(), [&] { window->capture().stop(); }); // a failing test ends
        QTest::mouseClick(autostart, Qt::LeftButton);
        QCOMPARE(focusWhileCapturing, stop);
    }
    QVERIFY(window->plot().hasPlot());
    QCOMPARE(QApplication::focusWidget(), autostart);
    QVERIFY(!editNamed(*window, "Edit2")->hasSelectedText());

    if (selectPortText) {
        auto *portList = comboBoxNamed(*window, "ComboBox2");
        portList->setFocus();
        portList->lineEdit()->selectAll();
    }
    QGuiApplication::clipboard()->clear();
    keyOnFocus(Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->hasImage(), copiesImage);
    QCOMPARE(copied->hasText(), !copiesImage);
    if (copiesImage)
        QVERIFY(!qvariant_cast<QImage>(copied->imageData()).isNull());
    else
        QCOMPARE(copied->text(), QStringLiteral("COM1"));
}

void WindowKeyboardTest::statusLineTakesNoFocusNorSelection_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("console") << Program::Console;
    QTest::newRow("monitor") << Program::Monitor;
}

void WindowKeyboardTest::statusLineTakesNoFocusNorSelection()
{
    QFETCH(Program, program);
    FreePorts none;
    std::unique_ptr<spectrum::SpectrumWindow> window = makeWindow(program);
    window->showStatus(QStringLiteral("Подключен порт COM1"), seriallink::StatusTone::Success);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QLineEdit *status = editNamed(*window, "Edit2");

    // Round the focus chain twice: the status line is never on it.
    for (int step = 0; step < 60; ++step) {
        keyOnFocus(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != status);
    }
    QTest::mouseDClick(status, Qt::LeftButton, {}, status->rect().center());
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(2, 10));
    QVERIFY(!status->hasFocus());
    QVERIFY(!status->hasSelectedText());
}

void WindowKeyboardTest::captionTogglesItsCheckBox_data()
{
    QTest::addColumn<QByteArray>("caption");
    QTest::addColumn<QByteArray>("checkBox");
    QTest::newRow("Индикация взятия/снятия") << QByteArray("Label2") << QByteArray("CheckBox1");
    QTest::newRow("Тихая тревога по потере связи") << QByteArray("Label3") << QByteArray("CheckBox2");
    QTest::newRow("Режим работы с Тарвел") << QByteArray("Label10") << QByteArray("CheckBox3");
}

void WindowKeyboardTest::captionTogglesItsCheckBox()
{
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, checkBox);
    rxpanel::ConsoleWindow window;
    // The groups a KM40B connect would show.
    groupBoxNamed(window, "GroupBox2")->show();
    for (const char *name : {"Label10", "CheckBox3"})
        controlOf(window, name)->show();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLabel *label = labelNamed(window, caption.constData());
    QCheckBox *box = checkBoxNamed(window, checkBox.constData());
    QVERIFY(box->text().isEmpty());
    const bool before = box->isChecked();
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QCOMPARE(box->isChecked(), !before);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QCOMPARE(box->isChecked(), before);
}

QTEST_MAIN(WindowKeyboardTest)
#include "tst_windowkeyboard.moc"
