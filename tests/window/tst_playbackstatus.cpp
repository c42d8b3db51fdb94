// While a recording plays instead of the port, both windows say so and claim
// no port: the status line names the file, the console's model text goes and
// its commands that need the receiver wait, and "Закрыть запись" opens the
// port again as a pick of it would.
#include "capture/RecordingPlayer.h"
#include "monitor/MonitorWindow.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/ScriptedReceiver.h"
#include "tests/support/WidgetQueries.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

constexpr int Generous = 10000;
const QString Opened = QStringLiteral("Открыта запись «site.raw»");

enum class Program { Console, Monitor };

// Either window on the free COM1, as a user has it before opening a
// recording: the monitor as it starts, the console in its analyzer view.
struct PlaybackWindow {
    explicit PlaybackWindow(Program program)
    {
        QVERIFY(recordingfiles::write(path, recordingfiles::wholeFrames(3)));
        if (program == Program::Console) {
            auto console = std::make_unique<RecordingWindow<rxpanel::ConsoleWindow>>();
            console->discoverPorts();
            console->show();
            enterAnalyzerView(*console, ports.line("COM1"));
            form = std::move(console);
        } else {
            form = std::make_unique<RecordingWindow<monitor::MonitorWindow>>();
            form->discoverPorts();
            form->show();
        }
    }

    const seriallink::SerialPort &port() const
    {
        if (auto *console = dynamic_cast<rxpanel::ConsoleWindow *>(form.get()))
            return console->port();
        return static_cast<monitor::MonitorWindow &>(*form).port();
    }
    QString status() const { return editNamed(*form, "Edit2")->text(); }
    QString portText() const { return comboBoxNamed(*form, "ComboBox2")->currentText(); }
    // "Автозапуск": plays the recording as fast as it goes, to its end.
    void playToTheEnd()
    {
        form->recordingPlayer()->setSpeed(0);
        buttonNamed(*form, "Button3")->click();
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.raw"));
    FreePorts ports{"COM1"};
    std::unique_ptr<spectrum::SpectrumWindow> form;
};

// A connect to a KM40A that answers it: the whole command group enabled.
void connectToReceiver(rxpanel::ConsoleWindow &form, sim::PtyLine &line)
{
    ScriptedReceiver receiver(line.masterFd(), [](const QByteArray &frame) {
        const QByteArray code = frame.mid(1, 2);
        return ScriptedReceiver::reply(frame, code == "00" ? "08" : code == "06" ? "0000" : "");
    });
    buttonNamed(form, "Button12")->click();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Приемник подключен, настройки считаны "));
}

// Whether the console's status line shows the magenta of a failure.
bool showsFailure(const QWidget &form)
{
    return editNamed(form, "Edit2")->palette().color(QPalette::Base) == QColor(255, 0, 255);
}

} // namespace

Q_DECLARE_METATYPE(Program)

class PlaybackStatusTest : public QObject {
    Q_OBJECT

private slots:
    void statusLineThroughOpenPlayAndClose_data();
    void statusLineThroughOpenPlayAndClose();
    void closingWaitsForAPortPulledOutMeanwhile();
    void receiverCommandsWaitWhileARecordingPlays_data();
    void receiverCommandsWaitWhileARecordingPlays();
    void portPickedDuringAPlayedCaptureEndsIt();
};

void PlaybackStatusTest::statusLineThroughOpenPlayAndClose_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("before"); // the status line before the recording opens
    QTest::newRow("console") << Program::Console << QStringLiteral("Режим анализатора включен");
    QTest::newRow("monitor") << Program::Monitor << QStringLiteral("Подключен порт COM1");
}

void PlaybackStatusTest::statusLineThroughOpenPlayAndClose()
{
    QFETCH(Program, program);
    QFETCH(QString, before);
    PlaybackWindow window(program);
    spectrum::SpectrumWindow &form = *window.form;
    QCOMPARE(window.status(), before);
    if (program == Program::Console)
        QCOMPARE(labelNamed(form, "Label8")->text(), QStringLiteral("Приемник KM40A"));

    QVERIFY(form.openRecording(window.path));
    QCOMPARE(window.status(), Opened);
    QCOMPARE(window.portText(), QStringLiteral("site.raw"));
    QVERIFY(!window.port().isOpen());
    if (program == Program::Console) {
        QCOMPARE(labelNamed(form, "Label8")->text(), QString());
        QVERIFY(!showsFailure(form));
    }

    window.playToTheEnd();
    QCOMPARE(window.status(), QStringLiteral("Запись «site.raw» воспроизведена до конца"));
    QVERIFY(!window.port().isOpen());

    // Back to the port as a pick of it: open, named, RTS raised.
    form.closeRecording();
    QCOMPARE(window.status(), QStringLiteral("Подключен порт COM1"));
    QCOMPARE(window.portText(), QStringLiteral("COM1"));
    QVERIFY(window.port().isOpen());
    QVERIFY(window.port().rtsRaised());
    QVERIFY(!form.recordingPlayer());
    if (program == Program::Console)
        QVERIFY(!showsFailure(form));
}

// The port that was open is gone when the recording closes: no port is open,
// and the window opens it once it is back.
void PlaybackStatusTest::closingWaitsForAPortPulledOutMeanwhile()
{
    PlaybackWindow window(Program::Monitor);
    QVERIFY(window.form->openRecording(window.path));
    window.ports.line("COM1").hangUp();
    window.ports.dir.unlink(QStringLiteral("COM1"));

    window.form->closeRecording();
    QCOMPARE(window.status(), QStringLiteral("COM порт не подключен"));
    QCOMPARE(window.portText(), QStringLiteral("COM1"));
    QVERIFY(!window.port().isOpen());

    window.ports.add(QStringLiteral("COM1"));
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Подключен порт COM1"), Generous);
    QVERIFY(window.port().isOpen());
}

void PlaybackStatusTest::receiverCommandsWaitWhileARecordingPlays_data()
{
    QTest::addColumn<QString>("before");
    QTest::newRow("as it starts") << "start";
    QTest::newRow("connected") << "connected";
    QTest::newRow("in the analyzer view") << "analyzer";
}

// "Подключиться к приемнику", "Записать настройки в приемник" and "Режим
// анализатора" are disabled while a recording plays, also once "Автозапуск"
// has played it (its end enables the command group), and come back as they
// were when it closes: playing changed nothing in the receiver. "Старт" and
// "Автозапуск", which play it, are at hand.
void PlaybackStatusTest::receiverCommandsWaitWhileARecordingPlays()
{
    QFETCH(QString, before);
    FreePorts ports{"COM1"};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("site.raw"));
    QVERIFY(recordingfiles::write(path, recordingfiles::wholeFrames(3)));
    RecordingWindow<rxpanel::ConsoleWindow> form;
    form.discoverPorts();
    form.show();
    if (before == "connected")
        connectToReceiver(form, ports.line("COM1"));
    else if (before == "analyzer")
        enterAnalyzerView(form, ports.line("COM1"));

    const QList<QPushButton *> receiverCommands = buttonsNamed(form, {"Button12", "Button1", "Button8"});
    const QList<QPushButton *> captureButtons = buttonsNamed(form, {"Button3", "Button5"});
    QGroupBox *analyzer = groupBoxNamed(form, "GroupBox3");
    const auto enabledStates = [](const QList<QPushButton *> &buttons) {
        QList<bool> states;
        for (const QPushButton *button : buttons)
            states << button->isEnabled();
        return states;
    };
    const QList<bool> commandsBefore = enabledStates(receiverCommands);
    const QList<bool> captureBefore = enabledStates(captureButtons);
    const bool analyzerBefore = analyzer->isVisible();

    QVERIFY(form.openRecording(path));
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(enabledStates(receiverCommands), QList<bool>({false, false, false}));
        QVERIFY(analyzer->isVisible());
        QCOMPARE(enabledStates(captureButtons), QList<bool>({true, true}));
        if (round == 0) {
            form.recordingPlayer()->setSpeed(0);
            buttonNamed(form, "Button3")->click();
            QVERIFY(form.recordingPlayer()->atEnd());
        }
    }

    form.closeRecording();
    QCOMPARE(editNamed(form, "Edit2")->text(), QStringLiteral("Подключен порт COM1"));
    QCOMPARE(enabledStates(receiverCommands), commandsBefore);
    QCOMPARE(analyzer->isVisible(), analyzerBefore);
    if (!analyzerBefore)
        QCOMPARE(enabledStates(captureButtons), captureBefore);
    QCOMPARE(form.errors, QStringList());
}

// A port picked in the list while "Старт" captures from the recording ends
// the playback: the capture ends as after "Стоп", and the port opens.
void PlaybackStatusTest::portPickedDuringAPlayedCaptureEndsIt()
{
    PlaybackWindow window(Program::Console);
    spectrum::SpectrumWindow &form = *window.form;
    QVERIFY(form.openRecording(window.path));
    // Held, so that the capture is still reading when the port is picked.
    form.recordingPlayer()->setPaused(true);
    QComboBox *list = comboBoxNamed(form, "ComboBox2");
    bool picked = false;
    QTimer::singleShot(300, &form, [&] {
        QCOMPARE(form.capturesRunning(), 1);
        list->lineEdit()->selectAll();
        QTest::keyClicks(list->lineEdit(), QStringLiteral("COM1"));
        picked = true;
    });
    // A bound for a capture that the pick did not end.
    QTimer::singleShot(Generous, &form, [&form] { form.close(); });
    buttonNamed(form, "Button5")->click(); // "Старт": returns once its capture has ended
    QVERIFY(picked);
    QCOMPARE(form.capturesRunning(), 0);
    QVERIFY(!form.recordingPlayer());
    QCOMPARE(window.status(), QStringLiteral("Подключен порт COM1"));
    QVERIFY(window.port().isOpen());
    QVERIFY(buttonNamed(form, "Button12")->isEnabled());
}







QTEST_MAIN(PlaybackStatusTest)
#include "tst_playbackstatus.moc"
