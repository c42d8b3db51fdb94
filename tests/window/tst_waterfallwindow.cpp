// The waterfall's window over a known history: the lines fill the window
// whatever its size, follow new rows while shown and catch up when shown
// again, and the readout follows the mouse and leaves with it.
#include "window/WaterfallWindow.h"

#include "plot/ColourMap.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

using spectrum::ColourMap;
using spectrum::SampleArray;
using spectrum::WaterfallHistory;
using spectrum::WaterfallImage;
using spectrum::WaterfallWindow;

namespace {

const qint64 FirstCaptureTime = QDateTime(QDate(2026, 12, 16), QTime(9, 0, 0)).toMSecsSinceEpoch();

// Capture n: every sample (n mod 128), n minutes after the first.
void addCaptures(WaterfallHistory &history, int from, int count)
{
    for (int n = from; n < from + count; ++n) {
        SampleArray samples{};
        samples.fill(std::uint8_t(n % 128));
        history.add(samples, FirstCaptureTime + 60'000 * qint64(n));
    }
}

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
    QString chooseSaveFile(const QString &, const QString &suggested, const QString &) override
    {
        suggestedNames << suggested;
        return saveFileName;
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
    void screenShowsWhatAFreshDrawingShows_data();
    void screenShowsWhatAFreshDrawingShows();
    void readoutFollowsTheMouse();
    void pictureIsSavedWholeOrTheReasonShown_data();
    void pictureIsSavedWholeOrTheReasonShown();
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

void WaterfallWindowTest::screenShowsWhatAFreshDrawingShows_data()
{
    QTest::addColumn<QList<int>>("batches");
    // 150 captures pass several time labels and fill the window's 150 lines.
    QTest::newRow("one at a time") << QList<int>(150, 1);
    QTest::newRow("several at once") << QList<int>{3, 7, 1, 60, 2, 59, 30};
    QTest::newRow("more than the window's lines at once") << QList<int>{5, 400, 1};
}

// New captures move what is on screen down instead of drawing it all again:
// what the screen then holds is what drawing the window anew gives.
void WaterfallWindowTest::screenShowsWhatAFreshDrawingShows()
{
    QFETCH(QList<int>, batches);
    WaterfallHistory history;
    WaterfallWindow window(history);
    window.resize(700, WaterfallWindow::TopMargin + 150 + WaterfallWindow::BottomMargin);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int added = 0;
    for (int batch : batches) {
        addCaptures(history, added, batch);
        added += batch;
        window.historyChanged();
        QCoreApplication::processEvents();
    }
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
    QCOMPARE(window.readout(), QStringLiteral("12.000000 kHz  -2  09:02:00"));
    moveMouse(window, origin + QPoint(10, 2));
    QCOMPARE(window.readout(), QStringLiteral("0.234375 kHz  0  09:00:00"));
    // Below the oldest capture and outside the lines there is nothing to read.
    moveMouse(window, origin + QPoint(10, 3));
    QCOMPARE(window.readout(), std::nullopt);
    moveMouse(window, origin + QPoint(-5, 0));
    QCOMPARE(window.readout(), std::nullopt);
    moveMouse(window, origin + QPoint(20, 1));
    QCOMPARE(window.readout(), QStringLiteral("0.468750 kHz  -1  09:01:00"));
    leave(window);
    QCOMPARE(window.readout(), std::nullopt);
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

QTEST_MAIN(WaterfallWindowTest)
#include "tst_waterfallwindow.moc"
