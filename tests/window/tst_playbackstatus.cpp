// While a recording plays instead of the port, both windows say so and claim
// no port: the status line names the file, the console's model text goes and
// its commands that need the receiver wait, and "Закрыть запись" opens the
// port again as a pick of it would. Beside the sign of life a note tells how
// far a recording under way and a playback are, in text a screen reader
// reads, and covers no control of the design.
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
#include "window/StreamNote.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using window::StreamActivity;
using window::StreamNote;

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
    std::unique_ptr<window::SpectrumWindow> form;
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

QLabel *streamNoteOf(const QWidget &form)
{
    return form.findChild<QLabel *>(QStringLiteral("StreamNote"));
}

// Whether the console's status line shows the magenta of a failure.
bool showsFailure(const QWidget &form)
{
    return editNamed(form, "Edit2")->palette().color(QPalette::Base) == QColor(255, 0, 255);
}

} // namespace

Q_DECLARE_METATYPE(Program)
Q_DECLARE_METATYPE(window::StreamActivity)

class PlaybackStatusTest : public QObject {
    Q_OBJECT

private slots:
    void statusLineThroughOpenPlayAndClose_data();
    void statusLineThroughOpenPlayAndClose();
    void closingWaitsForAPortPulledOutMeanwhile();
    void receiverCommandsWaitWhileARecordingPlays_data();
    void receiverCommandsWaitWhileARecordingPlays();
    void portPickedDuringAPlayedCaptureEndsIt();
    void noteTexts_data();
    void noteTexts();
    void noteFollowsRecordingAndPlayback_data();
    void noteFollowsRecordingAndPlayback();
    void noteCoversNoControl_data();
    void noteCoversNoControl();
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
    window::SpectrumWindow &form = *window.form;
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
    window::SpectrumWindow &form = *window.form;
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

void PlaybackStatusTest::noteTexts_data()
{
    QTest::addColumn<StreamActivity>("activity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    using Kind = StreamActivity::Kind;
    QTest::newRow("nothing") << StreamActivity{} << QString() << QString();
    QTest::newRow("recording begun") << StreamActivity{Kind::Recording, 0, 0, 0} << QStringLiteral("● 00:00:00, 0 Б")
                                     << QStringLiteral("Идет запись потока: 00:00:00, 0 Б");
    QTest::newRow("recording a while") << StreamActivity{Kind::Recording, 754999, 8493466, 0}
                                       << QStringLiteral("● 00:12:34, 8,1 МБ")
                                       << QStringLiteral("Идет запись потока: 00:12:34, 8,1 МБ");
    QTest::newRow("overnight") << StreamActivity{Kind::Recording, qint64(14 * 3600 + 5) * 1000, qint64(560) << 20, 0}
                               << QStringLiteral("● 14:00:05, 560,0 МБ")
                               << QStringLiteral("Идет запись потока: 14:00:05, 560,0 МБ");
    QTest::newRow("playing") << StreamActivity{Kind::Playback, 190400, 0, 4320000}
                             << QStringLiteral("▶ 00:03:10 / 01:12:00")
                             << QStringLiteral("Воспроизведение записи: 00:03:10 из 01:12:00");
}

void PlaybackStatusTest::noteTexts()
{
    QFETCH(StreamActivity, activity);
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(StreamNote::text(activity), text);
    QCOMPARE(StreamNote::spokenText(activity), spoken);
}

void PlaybackStatusTest::noteFollowsRecordingAndPlayback_data()
{
    statusLineThroughOpenPlayAndClose_data();
}

void PlaybackStatusTest::noteFollowsRecordingAndPlayback()
{
    QFETCH(Program, program);
    PlaybackWindow window(program);
    window::SpectrumWindow &form = *window.form;
    QLabel *note = streamNoteOf(form);
    QVERIFY(note);
    QVERIFY(!note->isVisible());

    const QString recorded = window.dir.filePath(QStringLiteral("recorded.raw"));
    QVERIFY(form.startRecording(recorded));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("● 00:00:00, 0 Б"));
    QCOMPARE(note->accessibleName(), QStringLiteral("Идет запись потока: 00:00:00, 0 Б"));
    {
        // "Старт": one capture, recorded.
        FrameStreamer receiver(window.ports.line("COM1").masterFd(), recordingfiles::frame(1, 700));
        if (auto *console = dynamic_cast<rxpanel::ConsoleWindow *>(&form))
            console->Button5Click();
        else
            static_cast<monitor::MonitorWindow &>(form).Button1Click();
    }
    // The size grows as it is recorded, the time with the clock.
    const QRegularExpression growing(QStringLiteral("^● 00:00:0\\d, [1-9][0-9]*(,\\d)? (Б|КБ)$"));
    QTRY_VERIFY2_WITH_TIMEOUT(growing.match(note->text()).hasMatch(), qPrintable(note->text()), Generous);
    QTRY_VERIFY_WITH_TIMEOUT(note->accessibleName().endsWith(note->text().mid(2)), Generous);
    form.stopRecording();
    QVERIFY(!note->isVisible());

    QVERIFY(form.openRecording(recorded));
    const QString length = StreamNote::clockText(form.recordingPlayer()->msAt(form.recordingPlayer()->size()));
    QCOMPARE(note->text(), QStringLiteral("▶ 00:00:00 / ") + length);
    QCOMPARE(note->accessibleName(), QStringLiteral("Воспроизведение записи: 00:00:00 из ") + length);
    QVERIFY(note->isVisible());
    form.closeRecording();
    QVERIFY(!note->isVisible());
}

void PlaybackStatusTest::noteCoversNoControl_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QSize>("clientArea");
    QTest::newRow("console") << Program::Console
                             << QSize(rxpanel::ConsoleWindow::ClientWidth, rxpanel::ConsoleWindow::ClientHeight);
    QTest::newRow("monitor") << Program::Monitor << monitor::MonitorWindow::StandardClientSize;
}

// With its widest text, the note lies in the client area, left of the sign of
// life, over no control of the design (those hidden now included); the
// controls keep their places.
void PlaybackStatusTest::noteCoversNoControl()
{
    QFETCH(Program, program);
    QFETCH(QSize, clientArea);
    std::unique_ptr<window::SpectrumWindow> form;
    if (program == Program::Console)
        form = std::make_unique<rxpanel::ConsoleWindow>();
    else
        form = std::make_unique<monitor::MonitorWindow>();
    QLabel *note = streamNoteOf(*form);
    QVERIFY(note);
    const QRect place = note->geometry();
    QVERIFY2(
        QRect(QPoint(), clientArea).contains(place),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())));
    for (const qint64 hours : {0, 99}) {
        const qint64 ms = (hours * 3600 + 59 * 60 + 59) * 1000;
        for (const StreamActivity &activity :
             {StreamActivity{StreamActivity::Kind::Recording, ms, qint64(1023) << 20, 0},
              StreamActivity{StreamActivity::Kind::Playback, ms, 0, ms}}) {
            const QString text = StreamNote::text(activity);
            QVERIFY2(note->fontMetrics().horizontalAdvance(text) <= place.width(), qPrintable(text));
        }
    }
    QLabel *dataFlow = form->findChild<QLabel *>(QStringLiteral("DataFlowNote"));
    QVERIFY(dataFlow && place.right() < dataFlow->x());
    int controls = 0;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        // The design's controls are named; Qt's own parts and the scroll bars are not its.
        if (control == note || control->objectName().isEmpty() || control->objectName().startsWith(u"qt_")
            || qobject_cast<QScrollBar *>(control))
            continue;
        const QRect rect(control->parentWidget()->mapTo(form.get(), control->pos()), control->size());
        QVERIFY2(!rect.intersects(place), qPrintable(control->objectName()));
        ++controls;
    }
    QVERIFY2(controls > 30, qPrintable(QString::number(controls)));
}

QTEST_MAIN(PlaybackStatusTest)
#include "tst_playbackstatus.moc"
