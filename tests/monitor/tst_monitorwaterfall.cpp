// The waterfall of the main windows: the plot's menu offers it, every
// capture fills it (single and "Автозапуск"), also while its window is
// closed, and closing that window changes nothing in the main window. Its
// saved picture carries the caption line of the plot's.
#include "monitor/MonitorWindow.h"
#include "plot/ColourMap.h"
#include "plot/PlotExport.h"
#include "plot/PlotPicture.h"
#include "plot/WaterfallHistory.h"
#include "rxpanel/ConsoleWindow.h"
#include "tests/support/FrameStreamer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/PlotMenu.h"
#include "tests/support/WidgetQueries.h"
#include "window/WaterfallWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using monitor::MonitorWindow;
using plot::ColourMap;

namespace {

QRgb colourOf(std::uint8_t sample)
{
    return ColourMap::sampleColours()[sample];
}

} // namespace

class MonitorWaterfallTest : public QObject {
    Q_OBJECT

private slots:
    void plotMenuOpensTheWaterfall_data();
    void plotMenuOpensTheWaterfall();
    void capturesFillItAndClosingItChangesNothing();
    void pictureCarriesThePlotsCaption();
};

void MonitorWaterfallTest::plotMenuOpensTheWaterfall_data()
{
    QTest::addColumn<bool>("console");
    QTest::addColumn<QList<int>>("scaleMarks"); // the levels marked beside the colours, strongest first
    // The numbers of the window's own axis: the monitor's zero level reads 15
    // less than the console's.
    QTest::newRow("console") << true << QList<int>{200, 150, 100, 50, 0};
    QTest::newRow("monitor") << false << QList<int>{150, 100, 50, 0, -50};
}

void MonitorWaterfallTest::plotMenuOpensTheWaterfall()
{
    QFETCH(bool, console);
    QFETCH(QList<int>, scaleMarks);
    std::unique_ptr<window::SpectrumWindow> window;
    if (console)
        window = std::make_unique<rxpanel::ConsoleWindow>();
    else
        window = std::make_unique<MonitorWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // The menu of a right click on the plot's area, before any capture.
    QAction *entry = nullptr;
    withPlotMenu(*window, [&entry](QMenu &menu) { entry = enabledEntry(menu, QStringLiteral("Водопад…")); });
    QVERIFY(entry);

    QCOMPARE(window->waterfallWindow(), nullptr);
    entry->trigger();
    QVERIFY(window->waterfallWindow());
    QVERIFY(window->waterfallWindow()->isVisible());
    QVERIFY(window->waterfallWindow()->isWindow());
    QCOMPARE(window->waterfallHistory().size(), 0);

    QList<int> marked;
    for (const auto &[level, y] : window->waterfallWindow()->scaleMarks())
        marked << level;
    QCOMPARE(marked, scaleMarks);
}

void MonitorWaterfallTest::capturesFillItAndClosingItChangesNothing()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const plot::WaterfallHistory &history = form.waterfallHistory();

    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));
        form.Button1Click(); // one capture, as "Старт" runs it
    }
    QCOMPARE(history.size(), 1);
    QCOMPARE(history.sample(0, 1), std::uint8_t(0x0A));
    QCOMPARE(history.sample(0, 510), std::uint8_t(0x0A));
    QVERIFY(history.time(0) >= start && history.time(0) <= QDateTime::currentMSecsSinceEpoch());

    form.showWaterfall();
    window::WaterfallWindow *waterfall = form.waterfallWindow();
    QVERIFY(QTest::qWaitForWindowExposed(waterfall));
    // A line for each capture the history can hold.
    waterfall->resize(waterfall->width(),
                      window::WaterfallWindow::TopMargin + history.capacity() + window::WaterfallWindow::BottomMargin);
    QCOMPARE(waterfall->image().size().height(), history.capacity());
    QCOMPARE(waterfall->image().toImage().pixel(0, 0), colourOf(0x0A));

    // "Автозапуск" with the waterfall open: a row a capture, shown as it comes.
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x20));
        QTimer::singleShot(600, buttonNamed(form, "Button2"), &QPushButton::click);
        buttonNamed(form, "Button3")->click();
    }
    // A fast line can fill the history in the run: count what was added.
    const int afterRun = history.size();
    const quint64 addedAfterRun = history.added();
    QVERIFY2(afterRun > 2, QByteArray::number(afterRun));
    // The last lines of a fast run reach the window within its show interval.
    QTRY_COMPARE_WITH_TIMEOUT(waterfall->image().rowsBehind(), quint64(0), 4 * window::WaterfallWindow::ShowIntervalMs);
    const QImage lines = waterfall->image().toImage();
    QCOMPARE(lines.pixel(0, 0), colourOf(0x20));
    // Below the run, the single capture and then nothing, where the window
    // is tall enough to show them.
    if (afterRun < lines.height()) {
        QCOMPARE(lines.pixel(0, afterRun - 1), colourOf(0x0A));
        QCOMPARE(lines.pixel(0, afterRun), plot::WaterfallImage::EmptyColour);
    } else {
        QCOMPARE(lines.pixel(0, lines.height() - 1), colourOf(0x20));
    }

    const QImage mainBefore = form.grab().toImage();
    waterfall->close();
    QVERIFY(!waterfall->isVisible());
    QVERIFY(form.isVisible());
    QCOMPARE(form.grab().toImage(), mainBefore);
    QCOMPARE(history.added(), addedAfterRun);

    // Captures while it is closed are kept; opened again, it shows them.
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x40));
        form.Button1Click();
    }
    QCOMPARE(history.added(), addedAfterRun + 1);
    form.showWaterfall();
    QCOMPARE(form.waterfallWindow(), waterfall);
    QVERIFY(QTest::qWaitForWindowExposed(waterfall));
    QCOMPARE(waterfall->image().toImage().pixel(0, 0), colourOf(0x40));
    QCOMPARE(waterfall->image().toImage().pixel(0, 1), colourOf(0x20));
}

// The caption names the program, the port and the time, as the plot's
// picture does, over the window as it shows.
void MonitorWaterfallTest::pictureCarriesThePlotsCaption()
{
    FreePorts free{"COM1"};
    MonitorWindow form;
    form.discoverPorts();
    form.show();
    {
        FrameStreamer receiver(free.line("COM1").masterFd(), FrameStreamer::frame(0x00, 0x00, 512, 0x0A));
        form.Button1Click();
    }
    form.showWaterfall();
    window::WaterfallWindow *waterfall = form.waterfallWindow();
    QVERIFY(QTest::qWaitForWindowExposed(waterfall));
    const QImage shown = waterfall->grab().toImage();
    const QDateTime before = QDateTime::currentDateTime();
    const QImage picture = waterfall->picture();
    const QDateTime after = QDateTime::currentDateTime();

    const QImage captioned = plot::PlotPicture::withCaption(shown, QString(), waterfall->font(),
                                                            waterfall->palette().color(QPalette::WindowText),
                                                            waterfall->palette().color(QPalette::Window));
    QCOMPARE(picture.size(), captioned.size());
    const int band = picture.height() - shown.height();
    QVERIFY(band > 0);
    QCOMPARE(picture.copy(0, band, shown.width(), shown.height()), shown.convertToFormat(picture.format()));
    bool same = false;
    for (const QDateTime &time : {before, after}) {
        const QString caption =
            plot::exportCaption(QCoreApplication::applicationName(), QStringLiteral("COM1"), QString(), time);
        const QImage expected = plot::PlotPicture::withCaption(shown, caption, waterfall->font(),
                                                               waterfall->palette().color(QPalette::WindowText),
                                                               waterfall->palette().color(QPalette::Window));
        same = same || expected.copy(0, 0, picture.width(), band) == picture.copy(0, 0, picture.width(), band);
    }
    QVERIFY(same);
    QVERIFY(picture.copy(0, 0, picture.width(), band) != captioned.copy(0, 0, picture.width(), band));
}

QTEST_MAIN(MonitorWaterfallTest)
#include "tst_monitorwaterfall.moc"
