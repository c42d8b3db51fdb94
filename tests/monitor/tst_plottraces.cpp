// The monitor's held traces and reference over its plot: they follow single
// captures and "Автозапуск", stay after "Стоп", go into the export, and the
// mouse reads their values without leaving a mark; a reference goes to a CSV
// and comes back, a damaged file gives one message and changes nothing.
#include "monitor/MonitorWindow.h"
#include "tests/support/FileContents.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PixelCounts.h"
#include "tests/support/PlotMenu.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/WidgetQueries.h"
#include "window/PlotTraces.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using plot::PlotOverlays;

namespace {

using TraceWindow = RecordingWindow<monitor::MonitorWindow>;

// One capture of frames whose samples are all `sample`, as "Старт" runs it.
void captureOnce(FreePorts &free, TraceWindow &form, std::uint8_t sample)
{
    // A byte below 0x80 reads as its negative and one from 0x80 up as 255 minus it, as the checks
    // below show: 0x0A gives -10, 0x80 gives 127. The streamer is a local, so it keeps feeding the
    // line until the click has returned.
    FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, sample));
    form.Button1Click();
}

// Captures of such frames under "Автозапуск" until "Стоп".
void captureRunning(FreePorts &free, TraceWindow &form, std::uint8_t sample)
{
    FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, sample));
    // The stop has to be queued before the start. No event loop runs in this function, so the
    // timer can fire only while the "Button3" click is itself processing events.
    QTimer::singleShot(400, buttonNamed(form, "Button2"), &QPushButton::click);
    buttonNamed(form, "Button3")->click();
}

// The path is set first because the triggered action takes its file name from the form. `kind` is
// matched as a substring and the loop does not stop at a match, so it must be distinctive among
// the form's own actions.
void exportWith(TraceWindow &form, const QString &path, QLatin1String kind)
{
    form.saveFileName = path;
    for (QAction *action : form.actions())
        if (action->text().contains(kind))
            action->trigger();
}

// sendEvent delivers the move before it returns, so the caller can check the readout at once. The
// real cursor stays where it is, and mouse tracking need not be on.
void moveMouse(QWidget &form, QPoint point)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(form.mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &move);
}

} // namespace

// Qt Test runs each private slot as a test, apart from the _data one, which supplies rows to the
// slot sharing its name. The tests keep their state in locals, so they do not depend on their
// order.
class PlotTracesTest : public QObject {
    Q_OBJECT

private slots:
    void menuOffersTheTraces();
    void heldTracesFollowCapturesAndExport();
    void meanChoicesKeepTheCaptures();
    void referenceGoesToCsvAndBack_data();
    void referenceGoesToCsvAndBack();
};

void PlotTracesTest::menuOffersTheTraces()
{
    // Declared before the form, so the port outlives the window that uses it.
    FreePorts free{"COM1"};
    TraceWindow form;
    form.discoverPorts();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Gives the window a capture to remember; the reference entry below is expected to be enabled.
    captureOnce(free, form, 0x0A);

    // The plot's menu as a right click on the plot opens it: its entries,
    // the enabled ones marked with a "+".
    QStringList entries;
    withPlotMenu(form, [&entries](QMenu &menu) {
        for (const QAction *action : menu.actions())
            if (!action->isSeparator())
                entries << (action->isEnabled() ? "+" : "") + action->text();
    });

    // The first three entries are skipped. With a capture but no hold and no reference, the
    // entries for resetting, forgetting and saving are disabled.
    QCOMPARE(entries.mid(3, 11),
             (QStringList{"+Максимум", "+Минимум", "+Среднее (4 кадра)", "+Среднее (8 кадров)", "+Среднее (16 кадров)",
                          "+Среднее (32 кадра)", "Сбросить", "+Запомнить как эталон", "Убрать эталон",
                          "Сохранить эталон как CSV…", "+Загрузить эталон из CSV…"}));
}

void PlotTracesTest::heldTracesFollowCapturesAndExport()
{
    FreePorts free{"COM1"};
    TraceWindow form;
    form.discoverPorts();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    window::PlotTraces &traces = form.traces();

    captureOnce(free, form, 0x0A); // before any hold: not counted
    traces.maximumAction()->trigger();
    traces.minimumAction()->trigger();
    QVERIFY(traces.statistics().isEmpty());
    captureOnce(free, form, 0x14); // -20: drawn above -5
    captureOnce(free, form, 0x05); // -5
    QCOMPARE(traces.statistics().frameCount(), 2);
    // Levels fall as values rise, so the highest trace keeps the smallest value: -20 wins over -5.
    // Index 99 is sample 100, since the statistics start at sample 1.
    QCOMPARE(traces.statistics().highest()[99], -20.0);
    QCOMPARE(traces.statistics().lowest()[99], -5.0);

    captureRunning(free, form, 0x80); // 127, under "Автозапуск"
    QVERIFY(traces.statistics().frameCount() > 2);
    QCOMPARE(form.capturesRunning(), 0);
    // After "Стоп" the held traces stay on the plot.
    QCOMPARE(form.plot().overlays().over.size(), std::size_t(2));

    // The readout at sample 100 in the monitor's axis numbers (value 0 reads
    // 63 there), then nothing once the mouse has left.
    const QImage before = form.grab().toImage();
    // Sample 100 lies 200 pixels into the grid, two pixels per sample.
    const QPoint atSample100(plot::PlotGeometry::GridLeft + 200, form.plot().area().center().y());
    moveMouse(form, atSample100);
    // A level here is 63 minus the value: the last capture and the minimum are 127, giving -64,
    // and the maximum is -20, giving 83. The frequency is 100 steps of 0.046875 kHz.
    QCOMPARE(form.readoutLines(), (QStringList{"4.687500 kHz", "Текущий: -64", "Максимум: 83", "Минимум: -64"}));
    QVERIFY(form.grab().toImage() != before);
    moveMouse(form, QPoint(plot::PlotGeometry::GridLeft - 5, atSample100.y()));
    QCOMPARE(form.readoutLines(), QStringList());
    // Brings the readout back, so that the leave event has something to clear.
    moveMouse(form, atSample100);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&form, &leave);
    QCOMPARE(form.readoutLines(), QStringList());
    // Compared pixel for pixel with the picture taken before the first move, so a leftover of the
    // readout would fail here.
    QCOMPARE(form.grab().toImage(), before);

    QTemporaryDir dir;
    exportWith(form, dir.filePath("spectrum.csv"), QLatin1String("CSV"));
    // Row 0 is the header, so row 100 is sample 100.
    const QList<QByteArray> rows = contentsOf(dir.filePath("spectrum.csv")).split('\n');
    QVERIFY(rows.size() > 100);
    QVERIFY2(rows[0].endsWith(",maximum,minimum"), rows[0]);
    // The file's levels, as the console's axis reads them whichever window wrote it.
    QVERIFY2(rows[100].startsWith("1,100,") && rows[100].endsWith(",-49,98,-49"), rows[100]);
    // The last capture and the minimum are both 127 and coincide on the plot, so the minimum's
    // colour must still show where the two traces overlap.
    exportWith(form, dir.filePath("spectrum.png"), QLatin1String("PNG"));
    const QImage png(dir.filePath("spectrum.png"));
    QVERIFY(pixelsOf(png, PlotOverlays::MinimumColour) > 500);
    QCOMPARE(form.errors, QStringList());

    // A reset drops the counted captures but leaves both holds switched on. The next capture
    // therefore sets both extremes to -10, with nothing left of -20 or 127.
    traces.resetAction()->trigger();
    QVERIFY(traces.statistics().isEmpty());
    QVERIFY(form.plot().overlays().over.empty());
    captureOnce(free, form, 0x0A);
    QCOMPARE(traces.statistics().highest()[0], -10.0);
    QCOMPARE(traces.statistics().lowest()[0], -10.0);
}

void PlotTracesTest::meanChoicesKeepTheCaptures()
{
    window::PlotTraces traces;
    capture::SampleArray samples{};
    traces.addCapture(samples); // nothing held yet: not counted
    QVERIFY(traces.statistics().isEmpty());

    traces.meanAction(0)->trigger();
    QCOMPARE(traces.averagedFrames(), 4);
    for (std::uint8_t byte : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}) {
        // Element 1 of the array is what the statistics report at index 0.
        samples[1] = byte;
        traces.addCapture(samples);
    }
    // The last four of the six captures count: (3 + 4 + 5 + 6) / 4 = 4.5, negated.
    QCOMPARE(traces.statistics().mean()[0], -4.5);
    // Another choice of the mean counts the captures taken so far.
    traces.meanAction(3)->trigger();
    QCOMPARE(traces.averagedFrames(), 32);
    QCOMPARE(traces.statistics().frameCount(), 6);
    // All six are averaged although 32 are asked for: 21 / 6 = 3.5. The first two were kept even
    // while the mean covered four.
    QCOMPARE(traces.statistics().mean()[0], -3.5);
    // The choices of the mean exclude one another, so the new one replaces the old trace.
    QCOMPARE(traces.overlays(QFont()).over.size(), std::size_t(1));
    QCOMPARE(traces.overlays(QFont()).over[0].name, QStringLiteral("Среднее (32 кадра)"));

    // Switched off, then on again: held afresh.
    traces.meanAction(3)->trigger();
    QCOMPARE(traces.averagedFrames(), 0);
    QVERIFY(traces.overlays(QFont()).isEmpty());
    // With the last hold gone the six captures are dropped too, so a new hold starts from nothing.
    traces.maximumAction()->trigger();
    QVERIFY(traces.statistics().isEmpty());
}

void PlotTracesTest::referenceGoesToCsvAndBack_data()
{
    QTest::addColumn<QByteArray>("damage"); // empty: the saved file as it is
    QTest::newRow("saved here") << QByteArray();
    QTest::newRow("truncated") << QByteArray("truncated");
    QTest::newRow("empty") << QByteArray("empty");
    QTest::newRow("foreign bytes") << QByteArray("foreign");
    QTest::newRow("a directory") << QByteArray("directory");
    QTest::newRow("missing") << QByteArray("missing");
}

void PlotTracesTest::referenceGoesToCsvAndBack()
{
    QFETCH(QByteArray, damage);
    FreePorts free{"COM1"};
    TraceWindow form;
    form.discoverPorts();
    window::PlotTraces &traces = form.traces();

    captureOnce(free, form, 0x85);
    traces.rememberAction()->trigger();
    QVERIFY(traces.reference());
    // Copied by value, because the reference is forgotten before the loaded one is compared with
    // it.
    const capture::SampleArray kept = *traces.reference();
    QCOMPARE(kept[1], std::uint8_t(0x85));
    QCOMPARE(form.plot().overlays().under.size(), std::size_t(1));
    QCOMPARE(form.plot().overlays().under[0].name, QStringLiteral("Эталон"));

    QTemporaryDir dir;
    const QString path = dir.filePath("reference.csv");
    form.saveFileName = path;
    traces.saveReferenceAction()->trigger();
    QCOMPARE(form.suggestedNames, QStringList{"reference.csv"});
    // Forgotten first, so a reference found after loading can only have come from the file.
    traces.forgetAction()->trigger();
    QVERIFY(!traces.reference());
    QVERIFY(form.plot().overlays().under.empty());

    const QByteArray saved = contentsOf(path);
    // Byte 133 is the value 255 - 133 = 122, and the file's level is 78 minus the value, -44.
    QVERIFY(saved.startsWith("index,kHz,byte,value,level\n1,0.046875,133,122,-44\n"));
    QFile file(path);
    // Resizing and removing work by name on the unopened file. The foreign bytes contain zeros, so
    // their length of 18 is given explicitly.
    if (damage == "truncated")
        QVERIFY(file.resize(saved.size() / 2));
    else if (damage == "empty")
        QVERIFY(file.resize(0));
    else if (damage == "foreign")
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) == 18);
    else if (damage == "directory")
        QVERIFY(file.remove() && QDir(dir.path()).mkdir("reference.csv"));
    else if (damage == "missing")
        QVERIFY(file.remove());
    // Flushes the foreign bytes to disk before the window reads the path.
    file.close();

    form.openFileName = path;
    traces.loadReferenceAction()->trigger();
    if (damage.isEmpty()) {
        QCOMPARE(form.errors, QStringList());
        QVERIFY(traces.reference());
        QCOMPARE(*traces.reference(), kept);
        QCOMPARE(form.plot().overlays().under.size(), std::size_t(1));
        // The legend names the file it came from; a long name is cut in its middle.
        QCOMPARE(form.plot().overlays().under[0].name, QStringLiteral("Эталон (reference.csv)"));
        // 131 characters, while the legend must stay under 80 and still show both ends of the name
        // around an ellipsis.
        const QString longName = dir.filePath(QString(120, u'x') + QStringLiteral("-site-a.csv"));
        QVERIFY(QFile::copy(path, longName));
        form.openFileName = longName;
        traces.loadReferenceAction()->trigger();
        const QString named = form.plot().overlays().under[0].name;
        QVERIFY2(named.startsWith(QStringLiteral("Эталон (xxx")) && named.endsWith(QStringLiteral("site-a.csv)"))
                     && named.contains(QChar(0x2026)) && named.size() < 80,
                 qPrintable(named));
        // Remembering the current capture replaces the loaded reference, and the file name leaves
        // the legend with it.
        traces.rememberAction()->trigger();
        QCOMPARE(form.plot().overlays().under[0].name, QStringLiteral("Эталон"));
        return;
    }
    // Every damaged row ends here, with one message that starts with the path and still no
    // reference.
    QCOMPARE(form.errors.size(), 1);
    QVERIFY2(form.errors[0].startsWith(path + QStringLiteral(": не удалось прочитать эталон")),
             qPrintable(form.errors[0]));
    QVERIFY(!traces.reference());
    QVERIFY(form.plot().overlays().under.empty());
}

// The moc include below is needed because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(PlotTracesTest)
#include "tst_plottraces.moc"
