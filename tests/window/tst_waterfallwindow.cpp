// The waterfall's window over a known history: the lines fill the window
// whatever its size, follow new rows while shown and catch up when shown
// again, and the readout follows the mouse and leaves with it.
#include "window/WaterfallWindow.h"

#include "capture/TraceCsv.h"
#include "plot/ColourMap.h"
#include "plot/PlotPicture.h"
#include "tests/support/PixelCounts.h"
#include "tests/support/PlotMenu.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <clocale>

using capture::SampleArray;
using plot::ColourMap;
using plot::WaterfallHistory;
using plot::WaterfallImage;
using window::WaterfallWindow;

namespace {

const qint64 FirstCaptureTime = QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)).toMSecsSinceEpoch();

// Capture n: every sample (n mod 128), n × `spacingMs` (a minute unless
// told) after the first.
void addCaptures(WaterfallHistory &history, int from, int count, qint64 spacingMs = 60'000)
{
    for (int n = from; n < from + count; ++n) {
        SampleArray samples{};
        samples.fill(std::uint8_t(n % 128));
        history.add(samples, FirstCaptureTime + spacingMs * qint64(n));
    }
}

// Captures at the line's rate: 94 ms apart.
constexpr qint64 LineRateSpacingMs = 94;

void moveMouse(QWidget &widget, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

void leave(QWidget &widget)
{
    QEvent leaving(QEvent::Leave);
    QApplication::sendEvent(&widget, &leaving);
}

// The window with its save dialog answered and its error box recorded.
class AnsweringWaterfallWindow : public WaterfallWindow {
public:
    using WaterfallWindow::WaterfallWindow;

    QString saveFileName;
    QStringList suggestedNames;
    QStringList errors;

protected:
    void chooseSaveFile(const QString &, const QString &suggested, const QString &,
                        window::DialogAnswer chosen) override
    {
        suggestedNames << suggested;
        chosen(saveFileName);
    }
    void showError(const QString &text) override { errors << text; }
};

} // namespace

class WaterfallWindowTest : public QObject {
    Q_OBJECT

private slots:
    void linesFillTheWindowAtAnySize_data();
    void linesFillTheWindowAtAnySize();
    void followsTheHistoryWhileShownAndCatchesUpWhenShownAgain();
    void linesAtTheLineRateShowTogether();
    void screenShowsWhatAFreshDrawingShows_data();
    void screenShowsWhatAFreshDrawingShows();
    void readoutFollowsTheMouse();
    void colourScaleIsMarkedInTheAxissNumbers_data();
    void colourScaleIsMarkedInTheAxissNumbers();
    void pictureIsSavedWholeOrTheReasonShown_data();
    void pictureIsSavedWholeOrTheReasonShown();
    void pictureCarriesItsCaptionLine();
    void menuIsReadWholeEveryTime();
};

void WaterfallWindowTest::linesFillTheWindowAtAnySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(1152, 442);
    QTest::newRow("small") << QSize(400, 200);
    QTest::newRow("full HD") << QSize(1920, 1080);
}

void WaterfallWindowTest::linesFillTheWindowAtAnySize()
{
    QFETCH(QSize, size);
    WaterfallHistory history;
    addCaptures(history, 0, 1000);
    WaterfallWindow window(history);
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect lines = window.linesRect();
    QVERIFY(window.rect().contains(lines));
    QCOMPARE(window.image().size(), lines.size());
    const QImage shown = window.grab().toImage();
    // The newest capture (999: 103 = 67h) at the top, one line a capture below.
    const auto colourOf = [](int n) { return ColourMap::sampleColours()[std::size_t(n % 128)]; };
    QCOMPARE(shown.pixel(lines.left(), lines.top()) | 0xFF000000u, colourOf(999));
    QCOMPARE(shown.pixel(lines.right(), lines.top() + 1) | 0xFF000000u, colourOf(998));
    // Lines below the oldest capture stay empty.
    const QRgb bottom = lines.height() <= 1000 ? colourOf(999 - (lines.height() - 1)) : WaterfallImage::EmptyColour;
    QCOMPARE(shown.pixel(lines.center().x(), lines.bottom()) | 0xFF000000u, bottom);
}

void WaterfallWindowTest::followsTheHistoryWhileShownAndCatchesUpWhenShownAgain()
{
    WaterfallHistory history;
    addCaptures(history, 0, 5);
    WaterfallWindow window(history);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto topLine = [&window] { return window.image().toImage().pixel(0, 0); };
    const auto colourOf = [](int n) { return ColourMap::sampleColours()[std::size_t(n % 128)]; };
    QCOMPARE(topLine(), colourOf(4));

    addCaptures(history, 5, 1);
    window.historyChanged();
    QCOMPARE(topLine(), colourOf(5));

    window.hide();
    addCaptures(history, 6, 30);
    window.historyChanged();
    window.show();
    QCOMPARE(topLine(), colourOf(35));
    QCOMPARE(window.image().toImage().pixel(0, 35), colourOf(0));
}

// At the line's rate a capture comes every 94 ms: the lines reach the screen
// in groups at most ShowIntervalMs apart on the captures' clock, and the last
// ones once that time has passed, when no more come.
void WaterfallWindowTest::linesAtTheLineRateShowTogether()
{
    WaterfallHistory history;
    WaterfallWindow window(history);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto topLine = [&window] { return window.image().toImage().pixel(0, 0); };
    const auto colourOf = [](int n) { return ColourMap::sampleColours()[std::size_t(n % 128)]; };

    // Capture n comes n × 94 ms after the first: 0 shows at once, 1 and 2
    // wait, 3 is 282 ms after the last shown and brings them all.
    const QList<quint64> behindAfter{0, 1, 2, 0, 1, 2, 0};
    for (int n = 0; n < behindAfter.size(); ++n) {
        addCaptures(history, n, 1, LineRateSpacingMs);
        window.historyChanged();
        QCOMPARE(window.image().rowsBehind(), behindAfter[n]);
        QCOMPARE(topLine(), colourOf(n - int(behindAfter[n])));
    }
    // The line rate stops: what waits shows by itself.
    addCaptures(history, 7, 1, LineRateSpacingMs);
    window.historyChanged();
    QCOMPARE(window.image().rowsBehind(), quint64(1));
    QTRY_COMPARE_WITH_TIMEOUT(window.image().rowsBehind(), quint64(0), 4 * WaterfallWindow::ShowIntervalMs);
    QCOMPARE(topLine(), colourOf(7));
    QCOMPARE(window.image().toImage().pixel(0, 7), colourOf(0));
}

void WaterfallWindowTest::screenShowsWhatAFreshDrawingShows_data()
{
    QTest::addColumn<QList<int>>("batches");
    QTest::addColumn<qint64>("spacingMs");
    // 150 captures pass several time labels and fill the window's 150 lines.
    QTest::newRow("one at a time") << QList<int>(150, 1) << qint64(60'000);
    QTest::newRow("several at once") << QList<int>{3, 7, 1, 60, 2, 59, 30} << qint64(60'000);
    QTest::newRow("more than the window's lines at once") << QList<int>{5, 400, 1} << qint64(60'000);
    QTest::newRow("one at a time at the line's rate") << QList<int>(150, 1) << LineRateSpacingMs;
}

// New captures move what is on screen down instead of drawing it all again:
// what the screen then holds is what drawing the window anew gives.
void WaterfallWindowTest::screenShowsWhatAFreshDrawingShows()
{
    QFETCH(QList<int>, batches);
    QFETCH(qint64, spacingMs);
    WaterfallHistory history;
    WaterfallWindow window(history);
    window.resize(700, WaterfallWindow::TopMargin + 150 + WaterfallWindow::BottomMargin);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int added = 0;
    for (int batch : batches) {
        addCaptures(history, added, batch, spacingMs);
        added += batch;
        window.historyChanged();
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(window.image().rowsBehind(), quint64(0), 4 * WaterfallWindow::ShowIntervalMs);
    QCoreApplication::processEvents();
    const QImage onScreen = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), fresh.size());
    QCOMPARE(onScreen, fresh);
}

void WaterfallWindowTest::readoutFollowsTheMouse()
{
    WaterfallHistory history;
    addCaptures(history, 0, 3);
    WaterfallWindow window(history);
    window.resize(WaterfallWindow::LeftMargin + 1024 + WaterfallWindow::RightMargin, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint origin = window.linesRect().topLeft();

    QCOMPARE(window.readout(), std::nullopt);
    moveMouse(window, origin + QPoint(512, 0));
    QCOMPARE(window.readout(), QStringLiteral("12.000000 kHz  80  09:02:00"));
    moveMouse(window, origin + QPoint(10, 2));
    QCOMPARE(window.readout(), QStringLiteral("0.234375 kHz  78  09:00:00"));
    // Below the oldest capture and outside the lines there is nothing to read.
    moveMouse(window, origin + QPoint(10, 3));
    QCOMPARE(window.readout(), std::nullopt);
    moveMouse(window, origin + QPoint(-5, 0));
    QCOMPARE(window.readout(), std::nullopt);
    moveMouse(window, origin + QPoint(20, 1));
    QCOMPARE(window.readout(), QStringLiteral("0.468750 kHz  79  09:01:00"));
    leave(window);
    QCOMPARE(window.readout(), std::nullopt);
}

void WaterfallWindowTest::colourScaleIsMarkedInTheAxissNumbers_data()
{
    QTest::addColumn<int>("levelOfZeroValue");
    QTest::addColumn<QList<int>>("marks");
    // A mark for every 50 units the map spans: the console's axis reads
    // 7Fh as 205 and 80h as -49, the monitor's 15 less.
    QTest::newRow("console") << 78 << QList<int>{200, 150, 100, 50, 0};
    QTest::newRow("monitor") << 63 << QList<int>{150, 100, 50, 0, -50};
}

// Each mark stands where the scale shows the colour of the lines' samples
// that read that level.
void WaterfallWindowTest::colourScaleIsMarkedInTheAxissNumbers()
{
    QFETCH(int, levelOfZeroValue);
    QFETCH(QList<int>, marks);
    const capture::LevelScale scale(levelOfZeroValue);
    WaterfallHistory history;
    WaterfallWindow window(history, scale);
    window.resize(WaterfallWindow::LeftMargin + 1024 + WaterfallWindow::RightMargin, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    const int barX = window.linesRect().right() + 1 + 10 + 7;

    QList<int> levels;
    for (const auto &[level, y] : window.scaleMarks()) {
        levels << level;
        // The byte that reads `level` there, and one a unit stronger and weaker.
        const int value = scale.valueOfLevel(level);
        const std::uint8_t byte = capture::sampleForValue(value);
        const QRgb bar = shown.pixel(barX, y);
        const QList<QRgb> near{ColourMap::sampleColours()[byte],
                               ColourMap::sampleColours()[capture::sampleForValue(std::clamp(value - 1, -127, 127))],
                               ColourMap::sampleColours()[capture::sampleForValue(std::clamp(value + 1, -127, 127))]};
        QVERIFY2(near.contains(bar), qPrintable(QStringLiteral("mark %1 at y %2").arg(level).arg(y)));
    }
    QCOMPARE(levels, marks);
}

void WaterfallWindowTest::pictureIsSavedWholeOrTheReasonShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // empty: saved
    QTest::newRow("saved") << "waterfall.png"
                           << "";
    QTest::newRow("folder missing") << "missing/waterfall.png"
                                    << "No such file or directory";
}

// The picture is the window as it shows, without the mouse's readout.
void WaterfallWindowTest::pictureIsSavedWholeOrTheReasonShown()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    std::setlocale(LC_MESSAGES, "C"); // the system's reasons in English
    QTemporaryDir dir;
    WaterfallHistory history;
    addCaptures(history, 0, 20);
    AnsweringWaterfallWindow window(history);
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage withoutMouse = window.grab().toImage();
    moveMouse(window, window.linesRect().topLeft() + QPoint(100, 5));
    QVERIFY(window.readout());

    window.saveFileName = dir.filePath(name);
    const QList<QAction *> actions = window.actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->shortcut(), QKeySequence(QKeySequence::Save));
    actions.first()->trigger();

    QCOMPARE(window.suggestedNames, QStringList{"waterfall.png"});
    if (!reason.isEmpty()) {
        QCOMPARE(window.errors, QStringList{window.saveFileName + QStringLiteral(": ") + reason});
        QVERIFY(!QFileInfo::exists(window.saveFileName));
        return;
    }
    QCOMPARE(window.errors, QStringList());
    QImage saved;
    QVERIFY(saved.load(window.saveFileName, "PNG"));
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), withoutMouse.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"waterfall.png"});
}

// Under the caption line the window as it shows; the line in its band only.
void WaterfallWindowTest::pictureCarriesItsCaptionLine()
{
    WaterfallHistory history;
    addCaptures(history, 0, 20);
    WaterfallWindow window(history);
    window.resize(600, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage shown = window.grab().toImage();
    QCOMPARE(window.picture().convertToFormat(QImage::Format_RGB32), shown.convertToFormat(QImage::Format_RGB32));

    QString caption = QStringLiteral("km40-monitor · COM1 · 16.12.2026 17:45:01");
    window.setCaption([&caption] { return caption; });
    const QImage picture = window.picture();
    const int band = picture.height() - shown.height();
    QCOMPARE(band, plot::PlotPicture::Margin + window.fontMetrics().height() + plot::PlotPicture::CaptionGap);
    QCOMPARE(picture.width(), shown.width());
    QCOMPARE(picture.copy(0, band, shown.width(), shown.height()), shown.convertToFormat(picture.format()));
    QVERIFY(textPixels(picture, QRect(0, 0, picture.width(), band)) > 50);
    caption.clear();
    QCOMPARE(textPixels(window.picture(), QRect(0, 0, picture.width(), band)), 0);
}

// A screen reader reads the window's menu whole at every opening.
void WaterfallWindowTest::menuIsReadWholeEveryTime()
{
    WaterfallHistory history;
    WaterfallWindow window(history);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int opening = 1; opening <= 2; ++opening) {
        QStringList spoken;
        withContextMenu(window, window.linesRect().center(), [&](QMenu &menu) { spoken = spokenEntries(menu); });
        QCOMPARE(spoken, QStringList{QStringLiteral("Сохранить водопад как PNG…")});
    }
}

QTEST_MAIN(WaterfallWindowTest)
#include "tst_waterfallwindow.moc"
