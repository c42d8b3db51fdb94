// The sign of life beside the plot of both programs: the frame-rate note and
// the silence note while captures run, what a hang-up clears (the
// indicators' spoken states included), and that a dialog opened meanwhile
// holds neither the captures nor a recording.
#include "monitor/MonitorWindow.h"
#include "plot/WaterfallHistory.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/ConsoleAnalyzerView.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/WidgetQueries.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

enum class Program { Monitor, Console };

const QString SilenceText = QStringLiteral("Нет данных от приемника");
const QRegularExpression RateText(QStringLiteral("^\\d+,\\d кадр/с$"));

// A program's window on the pseudo-terminal COM1, ready for its capture
// buttons: the monitor as it starts, the console in its analyzer view.
std::unique_ptr<window::SpectrumWindow> openWindow(Program program, sim::PtyLine &line)
{
    if (program == Program::Monitor) {
        auto form = std::make_unique<monitor::MonitorWindow>();
        form->discoverPorts();
        form->show();
        return form;
    }
    auto form = std::make_unique<rxpanel::ConsoleWindow>();
    form->discoverPorts();
    form->show();
    enterAnalyzerView(*form, line);
    return form;
}

const char *stopButton(Program program)
{
    return program == Program::Monitor ? "Button2" : "Button4";
}

// What a screen reader says of an indicator, and its tooltip says too.
QString spokenState(QWidget *indicator)
{
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(indicator);
    const QString name = spoken ? spoken->text(QAccessible::Name) : QString();
    return name == indicator->toolTip() ? name : QStringLiteral("%1 / tooltip %2").arg(name, indicator->toolTip());
}

QLabel *noteOf(const QWidget &form)
{
    return form.findChild<QLabel *>(QStringLiteral("DataFlowNote"));
}

// Runs `step` every 50 ms while a capture button's click runs; closing the
// window ends the click after `boundMs` at the latest.
class WhileCapturing {
public:
    WhileCapturing(QWidget &form, std::function<void()> step, int boundMs = 20000)
    {
        poll_.setInterval(50);
        QObject::connect(&poll_, &QTimer::timeout, &form, std::move(step));
        poll_.start();
        bound_.setSingleShot(true);
        QObject::connect(&bound_, &QTimer::timeout, &form, [&form] { form.close(); });
        bound_.start(boundMs);
    }

private:
    QTimer poll_;
    QTimer bound_;
};

// The longest time between two reads in a recording's index (its "R" lines).
qint64 longestGapMs(const QString &indexPath)
{
    QFile index(indexPath);
    if (!index.open(QIODevice::ReadOnly))
        return -1;
    qint64 longest = 0;
    std::optional<qint64> last;
    for (const QByteArray &line : index.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3 || fields[0] != "R")
            continue;
        const qint64 ms = fields[2].toLongLong();
        if (last)
            longest = std::max(longest, ms - *last);
        last = ms;
    }
    return longest;
}

QAction *actionOf(const QWidget &form, const QString &text)
{
    for (QAction *action : form.findChildren<QAction *>())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The dialog or menu open now, if any, closed as the user would cancel it.
bool closeWhatIsOpen()
{
    if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
        dialog->reject();
        return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Program)

class DataFlowNoteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noteCoversNoDesignedControl_data();
    void noteCoversNoDesignedControl();
    void silenceThenFramesThenStop_data();
    void silenceThenFramesThenStop();
    void hangUpClearsTheReceiversState_data();
    void hangUpClearsTheReceiversState();
    void dialogsLeaveTheCaptureRunning_data();
    void dialogsLeaveTheCaptureRunning();

private:
    QTemporaryDir config_; // where the real file dialogs keep what they remember
};

void DataFlowNoteTest::initTestCase()
{
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
}

void DataFlowNoteTest::noteCoversNoDesignedControl_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("monitor") << Program::Monitor;
    QTest::newRow("console") << Program::Console;
}

void DataFlowNoteTest::noteCoversNoDesignedControl()
{
    QFETCH(Program, program);
    std::unique_ptr<QWidget> form;
    if (program == Program::Monitor)
        form = std::make_unique<monitor::MonitorWindow>();
    else
        form = std::make_unique<rxpanel::ConsoleWindow>();

    QLabel *note = noteOf(*form);
    QVERIFY(note);
    QVERIFY(note->isHidden());
    QVERIFY(note->text().isEmpty());
    // Wide enough for the longer of its texts in the window's font.
    QVERIFY(note->width() >= note->fontMetrics().horizontalAdvance(SilenceText));
    QVERIFY(note->height() >= note->fontMetrics().height());

    // Hidden controls count too: the console shows either of two groups in one place.
    QRect controls;
    for (QWidget *control : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (control == note || qobject_cast<QScrollBar *>(control))
            continue;
        QVERIFY2(!control->geometry().intersects(note->geometry()), qPrintable(control->objectName()));
        controls |= control->geometry();
    }
    // Inside the extent of the designed controls: no new scroll range.
    QVERIFY(controls.contains(note->geometry()));
}

void DataFlowNoteTest::silenceThenFramesThenStop_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<QString>("startButton");
    QTest::addColumn<bool>("runsOn");
    // "Старт" waits for a frame however long the line is silent, and ends
    // with the first one: no rate is known by then.
    QTest::newRow("monitor Автозапуск") << Program::Monitor << "Button3" << true;
    QTest::newRow("console Автозапуск") << Program::Console << "Button3" << true;
    QTest::newRow("console Старт") << Program::Console << "Button5" << false;
}

void DataFlowNoteTest::silenceThenFramesThenStop()
{
    QFETCH(Program, program);
    QFETCH(QString, startButton);
    QFETCH(bool, runsOn);

    FreePorts ports{"COM1"};
    const std::unique_ptr<window::SpectrumWindow> form = openWindow(program, ports.line("COM1"));
    QLabel *note = noteOf(*form);
    QLineEdit *status = editNamed(*form, "Edit2");
    const QString statusBefore = status->text();

    enum class Seen { Nothing, Silence, Rate };
    Seen seen = Seen::Nothing;
    QStringList notesBeforeSilence;
    qint64 silenceAfterMs = -1;
    std::optional<FrameStreamer> receiver;
    QElapsedTimer sinceStart;
    sinceStart.start();
    const WhileCapturing capturing(*form, [&] {
        const QString text = note->isVisible() ? note->text() : QString();
        switch (seen) {
        case Seen::Nothing:
            if (text != SilenceText) {
                notesBeforeSilence << text;
                return;
            }
            seen = Seen::Silence;
            silenceAfterMs = sinceStart.elapsed();
            QCOMPARE(status->text(), statusBefore);
            receiver.emplace(ports.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0xA0));
            return;
        case Seen::Silence:
            if (!RateText.match(text).hasMatch())
                return;
            seen = Seen::Rate;
            buttonNamed(*form, stopButton(program))->click();
            return;
        case Seen::Rate:
            return;
        }
    });
    buttonNamed(*form, qPrintable(startButton))->click();
    if (receiver)
        receiver->stop();

    QVERIFY(form->isVisible());
    QVERIFY2(seen == (runsOn ? Seen::Rate : Seen::Silence), qPrintable(note->text()));
    if (!runsOn)
        QVERIFY(form->capture().sampleCount() > 500); // "Старт" ended with its frame
    // Nothing is claimed before the line has been silent for 2 s.
    QVERIFY2(silenceAfterMs >= 2000, qPrintable(QString::number(silenceAfterMs)));
    notesBeforeSilence.removeAll(QString());
    QVERIFY2(notesBeforeSilence.isEmpty(), qPrintable(notesBeforeSilence.join(QLatin1Char('|'))));
    // Once no capture runs, there is no note; the status line kept its text.
    QVERIFY(note->isHidden());
    QVERIFY(note->text().isEmpty());
    QCOMPARE(status->text(), statusBefore);
}

void DataFlowNoteTest::hangUpClearsTheReceiversState_data()
{
    QTest::addColumn<Program>("program");
    QTest::addColumn<bool>("duringCapture");
    QTest::newRow("monitor, during Автозапуск") << Program::Monitor << true;
    QTest::newRow("monitor, idle") << Program::Monitor << false;
    QTest::newRow("console, during Автозапуск") << Program::Console << true;
    QTest::newRow("console, idle") << Program::Console << false;
}

void DataFlowNoteTest::hangUpClearsTheReceiversState()
{
    QFETCH(Program, program);
    QFETCH(bool, duringCapture);

    FreePorts ports{"COM1"};
    sim::PtyLine &line = ports.line("COM1");
    const std::unique_ptr<window::SpectrumWindow> form = openWindow(program, line);
    // What the window shows of the receiver: the monitor's jumper and button
    // indicators, the console's model and its button indicator.
    QList<QCheckBox *> indicators;
    if (program == Program::Monitor)
        indicators = form->findChild<QWidget *>(QStringLiteral("Panel2"))->findChildren<QCheckBox *>();
    else
        indicators = {checkBoxNamed(*form, "CheckBox4")};
    QLabel *model = program == Program::Console ? labelNamed(*form, "Label8") : nullptr;
    if (model)
        QVERIFY(!model->text().isEmpty());
    auto allChecked = [&] {
        for (QCheckBox *indicator : std::as_const(indicators))
            if (!indicator->isChecked())
                return false;
        return true;
    };

    for (QCheckBox *indicator : std::as_const(indicators))
        QVERIFY2(spokenState(indicator).endsWith(QStringLiteral(": нет данных")), qPrintable(spokenState(indicator)));

    // Every status bit set; a capture shows them.
    std::optional<FrameStreamer> receiver(std::in_place, line.masterFd(), FrameStreamer::frame(0xFF, 0x0F, 512, 0xA0));
    bool hungUp = false;
    QStringList spokenWhileSet;
    const WhileCapturing capturing(*form, [&] {
        if (hungUp || !allChecked())
            return;
        if (!duringCapture) {
            buttonNamed(*form, stopButton(program))->click();
            return;
        }
        for (QCheckBox *indicator : std::as_const(indicators))
            spokenWhileSet << spokenState(indicator);
        receiver->stop();
        line.hangUp();
        hungUp = true;
    });
    buttonNamed(*form, "Button3")->click();
    receiver.reset();
    if (!duringCapture) {
        QVERIFY(allChecked());
        for (QCheckBox *indicator : std::as_const(indicators))
            spokenWhileSet << spokenState(indicator);
        line.hangUp();
    }
    QCOMPARE(spokenWhileSet.size(), indicators.size());
    for (const QString &spoken : std::as_const(spokenWhileSet))
        QVERIFY2(spoken.endsWith(QStringLiteral(": установлена")) || spoken == QStringLiteral("Кнопка: нажата"),
                 qPrintable(spoken));

    QTRY_COMPARE_WITH_TIMEOUT(editNamed(*form, "Edit2")->text(), QStringLiteral("COM порт не подключен"), 5000);
    for (QCheckBox *indicator : std::as_const(indicators)) {
        QVERIFY2(!indicator->isChecked(), qPrintable(indicator->objectName()));
        QVERIFY2(spokenState(indicator).endsWith(QStringLiteral(": нет данных")), qPrintable(spokenState(indicator)));
    }
    if (model)
        QVERIFY(model->text().isEmpty());
    QVERIFY(noteOf(*form)->isHidden());
}

void DataFlowNoteTest::dialogsLeaveTheCaptureRunning_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("file chooser of an export") << "save";
    QTest::newRow("file chooser of a reference") << "open";
    QTest::newRow("error box") << "error";
    QTest::newRow("the plot's menu") << "menu";
    QTest::newRow("about box") << "about";
}

// A dialog opened during "Автозапуск", as a user opens it between the
// captures, stays open 2.5 s: the captures go on meanwhile, the note never
// takes the streaming receiver for a silent one, and a recording running
// meanwhile has no gap.
void DataFlowNoteTest::dialogsLeaveTheCaptureRunning()
{
    QFETCH(QString, dialog);
    constexpr int OpenMs = 2500;
    FreePorts ports{"COM1"};
    const std::unique_ptr<window::SpectrumWindow> form = openWindow(Program::Monitor, ports.line("COM1"));
    QLabel *note = noteOf(*form);
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("site.raw"));
    QVERIFY(form->startRecording(recording));
    FrameStreamer receiver(ports.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0xA0));

    const auto open = [&] {
        if (dialog == QLatin1String("save"))
            actionOf(*form, QStringLiteral("Сохранить график как PNG…"))->trigger();
        else if (dialog == QLatin1String("open"))
            actionOf(*form, QStringLiteral("Загрузить эталон из CSV…"))->trigger();
        else if (dialog == QLatin1String("about"))
            actionOf(*form, QStringLiteral("О программе…"))->trigger();
        else if (dialog == QLatin1String("error"))
            form->startRecording(dir.filePath(QStringLiteral("missing/other.raw")));
        else {
            const QPoint onPlot = form->plot().area().center();
            QContextMenuEvent click(QContextMenuEvent::Mouse, onPlot, form->mapToGlobal(onPlot));
            QCoreApplication::sendEvent(form.get(), &click);
        }
    };
    enum class Phase { Starting, DialogOpen, Done };
    Phase phase = Phase::Starting;
    qsizetype capturesAtOpen = 0;
    qsizetype capturesWhileOpen = -1;
    bool openAtTheEnd = false;
    QStringList notes;
    QElapsedTimer sinceOpen;
    const WhileCapturing capturing(*form, [&] {
        switch (phase) {
        case Phase::Starting:
            if (form->waterfallHistory().size() < 3)
                return;
            phase = Phase::DialogOpen;
            capturesAtOpen = form->waterfallHistory().size();
            sinceOpen.start();
            // From an event of its own, as a click opens it: a dialog that
            // held its caller would hold this poll too.
            QTimer::singleShot(0, form.get(), open);
            return;
        case Phase::DialogOpen:
            notes << (note->isVisible() ? note->text() : QString());
            if (sinceOpen.elapsed() < OpenMs)
                return;
            phase = Phase::Done;
            capturesWhileOpen = form->waterfallHistory().size() - capturesAtOpen;
            openAtTheEnd = closeWhatIsOpen();
            buttonNamed(*form, "Button2")->click();
            return;
        case Phase::Done:
            return;
        }
    });
    buttonNamed(*form, "Button3")->click();
    receiver.stop();
    form->stopRecording();

    QVERIFY(openAtTheEnd);
    // About ten captures a second at the line's rate; none at all when the
    // dialog holds them.
    QVERIFY2(capturesWhileOpen > 2, qPrintable(QString::number(capturesWhileOpen)));
    QVERIFY2(!notes.contains(SilenceText), qPrintable(notes.join(QLatin1Char('|'))));
    const qint64 gapMs = longestGapMs(recording + QStringLiteral(".idx"));
    QVERIFY2(gapMs >= 0 && gapMs < 1000, qPrintable(QString::number(gapMs)));
}

QTEST_MAIN(DataFlowNoteTest)
#include "tst_dataflownote.moc"
