// Recordings in the monitor: what the port delivered, recorded from the
// window and played back into it, plots as it did live; a stop that cannot
// put the recording at its path says where it is; a damaged or foreign file
// gives one message and changes nothing.
#include "monitor/MonitorWindow.h"

#include "capture/RecordingPlayer.h"
#include "plot/SpectrumPlot.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PlotMenu.h"
#include "tests/support/RecordingFiles.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/SmallDiskFolder.h"
#include "tests/support/WidgetQueries.h"
#include "tests/support/WindowRecording.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <optional>

#include <unistd.h>

using monitor::MonitorWindow;

namespace {

// What happens to a recording's folder or path before "Остановить запись".
enum class StopFault {
    FolderMoved,
    FolderMovedAndReplaced,
    DirectoryAtTarget,
    DirectoryAtIndex,
    FolderRemoved,
    FullDisk
};

// Triggers the plot menu's entry `caption`; false when the menu has no such
// enabled entry.
bool triggerPlotMenuEntry(MonitorWindow &form, const QString &caption)
{
    bool triggered = false;
    withPlotMenu(form, [&](QMenu &menu) {
        if (QAction *chosen = enabledEntry(menu, caption)) {
            menu.close();
            chosen->trigger();
            triggered = true;
        }
    });
    return triggered;
}

// Whether the plot's menu, opened now, has the entry `caption` enabled.
bool plotMenuEntryEnabled(MonitorWindow &form, const QString &caption)
{
    bool enabled = false;
    withPlotMenu(form, [&](QMenu &menu) { enabled = enabledEntry(menu, caption) != nullptr; });
    return enabled;
}

} // namespace

Q_DECLARE_METATYPE(StopFault)

class MonitorRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void playbackPlotsAsLive();
    void goToTimePlaysFromThen();
    void noRecordingOpensDuringAutostart();
    void stopSaysWhereTheRecordingIs_data();
    void stopSaysWhereTheRecordingIs();
    void damagedRecordingChangesNothing_data();
    void damagedRecordingChangesNothing();
};

void MonitorRecordingTest::playbackPlotsAsLive()
{
    constexpr int Captures = 3;
    WindowRecording<MonitorWindow> recording;
    RecordingWindow<MonitorWindow> &form = recording.form;
    QVERIFY(form.port().isOpen());

    QList<QImage> live;
    {
        FrameStreamer receiver(recording.ports.line("COM1").masterFd(), recordingfiles::frame(5, 700));
        QVERIFY(form.startRecording(recording.path));
        QVERIFY(form.recordingStream());
        for (int n = 0; n < Captures; ++n) {
            form.Button1Click();
            live << form.plot().layer();
        }
        form.stopRecording();
        receiver.stop();
    }
    QCOMPARE(form.errors, QStringList());
    QVERIFY(!form.recordingStream());

    QVERIFY(form.openRecording(recording.path));
    QVERIFY(!form.port().isOpen());
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), QStringLiteral("site.raw"));
    QVERIFY(form.recordingPlayer());
    form.recordingPlayer()->setSpeed(10);
    for (int n = 0; n < Captures; ++n) {
        form.Button1Click();
        QVERIFY2(form.plot().layer() == live[n], qPrintable(QString::number(n + 1)));
    }
    // The next capture meets the recording's end and stops.
    form.Button1Click();
    QVERIFY(form.recordingPlayer()->atEnd());
    QCOMPARE(form.capturesRunning(), 0);
    QCOMPARE(form.errors, QStringList());

    // A port chosen again ends the playback.
    form.closeRecording();
    QVERIFY(!form.recordingPlayer());
}

void MonitorRecordingTest::goToTimePlaysFromThen()
{
    // Frame n goes out during second n of the recording, so that each time
    // has a plot of its own.
    constexpr int Captures = 3;
    WindowRecording<MonitorWindow> recording;
    RecordingWindow<MonitorWindow> &form = recording.form;
    QVERIFY(form.port().isOpen());
    QVERIFY(form.startRecording(recording.path));
    const QList<QImage> live = recording.captureOwnFrames(Captures, 1100, [&form] { form.Button1Click(); });
    form.stopRecording();
    QVERIFY(live[0] != live[1] && live[1] != live[2]);

    QVERIFY(form.openRecording(recording.path));
    form.recordingPlayer()->setSpeed(0);
    // The plot's menu offers the entry while a recording is open.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.typedTime = QStringLiteral("0:01");
    QVERIFY(triggerPlotMenuEntry(form, QStringLiteral("Перейти к времени…")));
    form.Button1Click();
    QVERIFY(form.plot().layer() == live[1]);
    const QList<std::pair<QString, int>> visits = {{QStringLiteral("0:02"), 2},
                                                   {QStringLiteral("0:00"), 0},
                                                   {QStringLiteral(" 0:01 "), 1},
                                                   {QStringLiteral("1"), 1}};
    for (const auto &[typed, capture] : visits) {
        form.typedTime = typed;
        form.goToRecordingTime();
        form.Button1Click();
        QVERIFY2(form.plot().layer() == live[capture], qPrintable(typed));
    }
    // Gone to during a capture, the time waits for the next one: the capture
    // under way ends with the frame it began.
    form.typedTime = QStringLiteral("0:00");
    form.goToRecordingTime();
    form.recordingPlayer()->setPaused(true);
    QTimer::singleShot(0, &form, [&form] {
        form.typedTime = QStringLiteral("0:02");
        form.goToRecordingTime();
        form.recordingPlayer()->setPaused(false);
    });
    form.Button1Click();
    QVERIFY(form.plot().layer() == live[0]);
    form.Button1Click();
    QVERIFY(form.plot().layer() == live[2]);

    // The dialog names the recording's length.
    QVERIFY2(form.timeLabels.last().contains(QStringLiteral("0:02")), qPrintable(form.timeLabels.last()));

    // Past the end the next capture meets the end; cancelled or not a time,
    // nothing moves, and only the latter says so.
    form.typedTime = QStringLiteral("9:00");
    form.goToRecordingTime();
    form.Button1Click();
    QVERIFY(form.recordingPlayer()->atEnd());
    form.Button1Click(); // played to its end: from the start again
    QVERIFY(form.plot().layer() == live[0]);
    const qint64 position = form.recordingPlayer()->position();
    for (const QString &typed : {QString(), QStringLiteral("abc")}) {
        form.typedTime = typed;
        form.goToRecordingTime();
        QCOMPARE(form.recordingPlayer()->position(), position);
    }
    QCOMPARE(form.errors.size(), 1);
    QVERIFY2(form.errors.first().contains(QStringLiteral("abc")), qPrintable(form.errors.first()));
}

// Between the captures of "Автозапуск" no capture runs, but its loop goes on
// with the port it started on: a recording opened then would close that port
// under it (or, during a playback, destroy the player it reads).
void MonitorRecordingTest::noRecordingOpensDuringAutostart()
{
    WindowRecording<MonitorWindow> recording;
    RecordingWindow<MonitorWindow> &form = recording.form;
    QVERIFY(form.port().isOpen());
    FrameStreamer receiver(recording.ports.line("COM1").masterFd(), recordingfiles::frame(5, 700));
    const QString open = QStringLiteral("Открыть запись…");
    QVERIFY(plotMenuEntryEnabled(form, open));

    int capturesSeen = 0;
    int ticks = 0;
    bool enabledMeanwhile = false;
    QTimer checking;
    QObject::connect(&checking, &QTimer::timeout, &form, [&] {
        if (++ticks == 200)
            form.Button2Click(); // no end without it
        if (form.capturesRunning() != 0)
            return;
        enabledMeanwhile = enabledMeanwhile || plotMenuEntryEnabled(form, open);
        if (++capturesSeen == 5)
            form.Button2Click();
    });
    checking.start(60);
    form.Button3Click();
    checking.stop();
    receiver.stop();

    QCOMPARE(capturesSeen, 5);
    QVERIFY(!enabledMeanwhile);
    QVERIFY(form.port().isOpen());
    QVERIFY(plotMenuEntryEnabled(form, open));
    QCOMPARE(form.errors, QStringList());
}

void MonitorRecordingTest::initTestCase()
{
    std::setlocale(LC_MESSAGES, "C");
}

void MonitorRecordingTest::stopSaysWhereTheRecordingIs_data()
{
    QTest::addColumn<StopFault>("fault");
    // Where the recording is after the stop: {rec} the folder it was
    // started in, {moved} where that folder went; empty: lost.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("indexKept");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("closing"); // the window closed instead of "Остановить запись"
    QTest::newRow("folder moved") << StopFault::FolderMoved << "{moved}/site.raw" << true
                                  << "Папку записи переместили во время записи" << false;
    QTest::newRow("folder moved, another made at its path")
        << StopFault::FolderMovedAndReplaced << "{moved}/site.raw" << true << "Папку записи переместили во время записи"
        << false;
    QTest::newRow("a directory at the target")
        << StopFault::DirectoryAtTarget << "{rec}/site (2).raw" << true << "site.raw: Is a directory" << false;
    QTest::newRow("a directory at the index")
        << StopFault::DirectoryAtIndex << "{rec}/site.raw" << false << "Индекс записи не сохранен: " << false;
    QTest::newRow("folder removed") << StopFault::FolderRemoved << "" << false
                                    << "the folder was removed while the file was written" << false;
    QTest::newRow("full disk") << StopFault::FullDisk << "{rec}/site.raw" << true << "No space left on device" << false;
    // Closing the window stops the recording as the menu's entry does.
    QTest::newRow("window closed, folder moved")
        << StopFault::FolderMoved << "{moved}/site.raw" << true << "Папку записи переместили во время записи" << true;
    QTest::newRow("window closed, a directory at the target")
        << StopFault::DirectoryAtTarget << "{rec}/site (2).raw" << true << "site.raw: Is a directory" << true;
}

// Whatever stops a recording, the one message says where what was recorded
// is, and it is there, whole with its index where the index could be kept;
// "сохранено" only for what is there, and no hidden file stays behind.
void MonitorRecordingTest::stopSaysWhereTheRecordingIs()
{
    QFETCH(StopFault, fault);
    QFETCH(QString, kept);
    QFETCH(bool, indexKept);
    QFETCH(QString, says);
    QFETCH(bool, closing);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("rec"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    std::optional<SmallDiskFolder> disk;
    if (fault == StopFault::FullDisk) {
        if (::geteuid() != 0)
            QSKIP("mounting a small disk needs root");
        disk.emplace(16);
        QVERIFY(disk->made());
        if (!disk->mounted())
            QSKIP("no tmpfs could be mounted here");
        folder = QFileInfo(disk->filePath(QStringLiteral("site.raw"))).path();
    } else {
        QVERIFY(QDir().mkdir(folder));
    }
    const QString path = folder + QStringLiteral("/site.raw");
    kept.replace(QStringLiteral("{rec}"), folder).replace(QStringLiteral("{moved}"), moved);

    FreePorts free{"COM1"};
    RecordingWindow<MonitorWindow> form;
    form.discoverPorts();
    FrameStreamer receiver(free.line("COM1").masterFd(), recordingfiles::frame(5, 700));
    QVERIFY(form.startRecording(path));
    if (fault == StopFault::FullDisk) {
        // Captures go on until the failed write has ended the recording.
        QTRY_VERIFY_WITH_TIMEOUT((form.Button1Click(), !form.recordingStream()), 30000);
    } else {
        for (int n = 0; n < 3; ++n)
            form.Button1Click();
        switch (fault) {
        case StopFault::FolderMoved:
            QVERIFY(QDir().rename(folder, moved));
            break;
        case StopFault::FolderMovedAndReplaced:
            QVERIFY(QDir().rename(folder, moved) && QDir().mkdir(folder));
            break;
        case StopFault::DirectoryAtTarget:
            QVERIFY(QDir().mkdir(path));
            break;
        case StopFault::DirectoryAtIndex:
            QVERIFY(QDir().mkdir(path + QStringLiteral(".idx")));
            break;
        case StopFault::FolderRemoved:
            QVERIFY(QDir(folder).removeRecursively());
            break;
        case StopFault::FullDisk:
            break;
        }
        QCOMPARE(form.errors, QStringList());
        if (closing)
            form.close();
        else
            form.stopRecording();
    }
    receiver.stop();
    QVERIFY(!form.recordingStream());

    QCOMPARE(form.errors.size(), 1);
    const QString message = form.errors.first();
    QVERIFY2(message.contains(says), qPrintable(message));
    for (const QString &place : {folder, moved})
        QCOMPARE(QDir(place).entryList(QDir::Hidden | QDir::Files).filter(QRegularExpression(QStringLiteral("^\\."))),
                 QStringList());
    if (kept.isEmpty()) {
        QVERIFY2(message.contains(QStringLiteral("потеряно")) && !message.contains(QStringLiteral("сохранен")),
                 qPrintable(message));
        QVERIFY(!QFileInfo::exists(folder) && !QFileInfo::exists(moved));
        return;
    }
    QVERIFY2(message.contains(QStringLiteral("сохранено в «%1»").arg(kept))
                 || message.contains(QStringLiteral("сохранено под именем «%1»").arg(kept)),
             qPrintable(message));
    QCOMPARE(QFileInfo(kept + QStringLiteral(".idx")).isFile(), indexKept);
    if (fault == StopFault::DirectoryAtIndex)
        QVERIFY(QDir().rmdir(path + QStringLiteral(".idx"))); // what was put there goes: the recording plays without

    // What was recorded plays, with its index where it was kept.
    QVERIFY(form.openRecording(kept));
    QCOMPARE(form.errors.size(), 1);
    QCOMPARE(form.recordingPlayer()->hasIndex(), indexKept);
    QVERIFY(form.recordingPlayer()->framesIn() > 0);
}

void MonitorRecordingTest::damagedRecordingChangesNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("directory");
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a directory") << QByteArray() << true;
    QTest::newRow("foreign bytes") << QByteArray(3000, '\x7f') << false;
    QTest::newRow("truncated") << recordingfiles::wholeFrames(2).left(300) << false;
}

void MonitorRecordingTest::damagedRecordingChangesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, directory);
    WindowRecording<MonitorWindow> recording;
    if (directory)
        QVERIFY(QDir(recording.dir.path()).mkdir(QStringLiteral("site.raw")));
    else
        QVERIFY(recordingfiles::write(recording.path, contents));
    RecordingWindow<MonitorWindow> &form = recording.form;
    const QString portText = comboBoxNamed(form, "ComboBox2")->currentText();

    QVERIFY(!form.openRecording(recording.path));
    QCOMPARE(form.errors.size(), 1);
    QVERIFY(form.errors.first().contains(QStringLiteral("site.raw")));
    QCOMPARE(form.messages, QStringList());
    QVERIFY(!form.recordingPlayer());
    QVERIFY(form.port().isOpen());
    QCOMPARE(comboBoxNamed(form, "ComboBox2")->currentText(), portText);
}

QTEST_MAIN(MonitorRecordingTest)
#include "tst_monitorrecording.moc"
