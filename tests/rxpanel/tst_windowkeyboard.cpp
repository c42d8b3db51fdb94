// Both windows at the keyboard: Enter on each button runs the button's own
// handler, as a click does; after "Стоп" the focus is on "Автозапуск" and
// Ctrl+C copies the plot wherever the focus is, but for text selected in a
// field; a click on the status line gives it the focus, so that what is
// typed next never reaches the port list; the caption of a check box
// without text of its own toggles it.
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
// Where the focus is when Ctrl+C is pressed after "Стоп".
enum class Focus { AfterStop, PortTextSelected, StatusLineClicked, StatusLineTextSelected };

std::unique_ptr<window::SpectrumWindow> makeWindow(Program program)
{
    if (program == Program::Console)
        return std::make_unique<RecordingWindow<rxpanel::ConsoleWindow>>();
    return std::make_unique<RecordingWindow<monitor::MonitorWindow>>();
}

// What a handler leaves behind: the status line, the message boxes it
// showed and which buttons it left enabled.
QStringList outcomeOf(window::SpectrumWindow &window)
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
    std::unique_ptr<window::SpectrumWindow> window = makeWindow(program);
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
Q_DECLARE_METATYPE(Focus)

class WindowKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void enterRunsTheButtonsHandler_data();
    void enterRunsTheButtonsHandler();
    void afterStopCtrlCCopiesThePlot_data();
    void afterStopCtrlCCopiesThePlot();
    void typingAfterAClickOnTheStatusLineStaysThere_data();
    void typingAfterAClickOnTheStatusLineStaysThere();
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
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<QString>("copiedText"); // empty: the plot's picture
    for (const Program program : {Program::Console, Program::Monitor}) {
        const char *name = program == Program::Console ? "console" : "monitor";
        QTest::addRow("%s, focus after Стоп", name) << program << Focus::AfterStop << QString();
        QTest::addRow("%s, port text selected", name) << program << Focus::PortTextSelected << QStringLiteral("COM1");
        QTest::addRow("%s, status line clicked", name) << program << Focus::StatusLineClicked << QString();
        QTest::addRow("%s, status line text selected", name)
            << program << Focus::StatusLineTextSelected << QStringLiteral("Подключен"); // the word clicked twice
    }
}

void WindowKeyboardTest::afterStopCtrlCCopiesThePlot()
{
    QFETCH(Program, program);
    QFETCH(Focus, focus);
    QFETCH(QString, copiedText);
    const bool copiesImage = copiedText.isEmpty();
    const bool console = program == Program::Console;
    FreePorts free{"COM1"};
    std::unique_ptr<window::SpectrumWindow> window = makeWindow(program);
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

    QLineEdit *status = editNamed(*window, "Edit2");
    switch (focus) {
    case Focus::AfterStop:
        break;
    case Focus::PortTextSelected: {
        auto *portList = comboBoxNamed(*window, "ComboBox2");
        portList->setFocus();
        portList->lineEdit()->selectAll();
        break;
    }
    case Focus::StatusLineClicked:
    case Focus::StatusLineTextSelected:
        // The console's status line still reads the open port's message.
        status->setText(QStringLiteral("Подключен порт COM1"));
        QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(4, status->height() / 2));
        QCOMPARE(QApplication::focusWidget(), status);
        if (focus == Focus::StatusLineTextSelected)
            QTest::mouseDClick(status, Qt::LeftButton, {}, QPoint(4, status->height() / 2));
        break;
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
        QCOMPARE(copied->text(), copiedText);
}

void WindowKeyboardTest::typingAfterAClickOnTheStatusLineStaysThere_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QByteArray>("afterTheStatusLine"); // the next tab stop
    QTest::newRow("console") << Program::Console << QByteArray("ComboBox2");
    QTest::newRow("monitor") << Program::Monitor << QByteArray("Button3");
}

void WindowKeyboardTest::typingAfterAClickOnTheStatusLineStaysThere()
{
    QFETCH(Program, program);
    QFETCH(QByteArray, afterTheStatusLine);
    const bool console = program == Program::Console;
    FreePorts free{"COM3"};
    std::unique_ptr<window::SpectrumWindow> window = makeWindow(program);
    window->discoverPorts();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *portList = comboBoxNamed(*window, "ComboBox2");
    QLineEdit *status = editNamed(*window, "Edit2");
    QCOMPARE(portList->currentText(), QStringLiteral("COM3"));
    const QString message = status->text();
    QCOMPARE(message, QStringLiteral("Подключен порт COM3"));

    // The port list had the focus; a click on the status line takes it.
    portList->setFocus();
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(4, status->height() / 2));
    QCOMPARE(QApplication::focusWidget(), status);
    keyOnFocus(Qt::Key_7);
    QCOMPARE(portList->currentText(), QStringLiteral("COM3"));
    const seriallink::SerialPort &port = console ? static_cast<rxpanel::ConsoleWindow &>(*window).port()
                                                 : static_cast<monitor::MonitorWindow &>(*window).port();
    QCOMPARE(port.portName(), QStringLiteral("COM3"));
    // The console's is read-only; the monitor's takes the key, which has no
    // effect: nothing reads it.
    QCOMPARE(status->text(), console ? message : QStringLiteral("7") + message);

    // On from the status line by its place in the designed order.
    keyOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), controlOf(*window, afterTheStatusLine.constData()));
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
